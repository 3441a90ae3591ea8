#include "cli/rule_text.h"

namespace cli {

std::string ruleText(const vault::RuleMessage& message)
{
    std::string text(message.firstLine);
    if (!message.secondLine.empty())
        text.append(" ").append(message.secondLine);
    if (!text.empty() && text.back() != '!')
        text += '.';
    return text;
}

} // namespace cli
