/*
 * Puts messages made for a window into a terminal's single line. ruleText() joins the two lines of
 * one message, and newMasterRefusal() strings together the messages that the master password rules
 * give for a pair of typed passwords.
 */
#include "cli/rule_text.h"

#include "vault/master_rules.h"

namespace cli {

std::string ruleText(const vault::RuleMessage& message)
{
    std::string text(message.firstLine);
    if (!message.secondLine.empty())
        text.append(" ").append(message.secondLine);
    // An empty message stays empty and gets no lone full stop; the check also keeps back() from
    // being called on an empty string.
    if (!text.empty() && text.back() != '!')
        text += '.';
    return text;
}

std::string newMasterRefusal(std::string_view first, std::string_view second)
{
    std::string refusal;
    // No broken rule means no pass through the loop, so an empty string is the sign that the
    // password is accepted.
    for (const vault::RuleMessage& message : vault::newMasterPasswordMessages(first, second))
        refusal += ruleText(message) + " ";
    return refusal;
}

} // namespace cli
