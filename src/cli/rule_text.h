#pragma once
// An input rule's message, given in a window's words (vault/rule_message.h), as
// the companion prints it: on one line.

#include "vault/rule_message.h"

#include <string>

namespace cli {

// The lines joined by a space, ended by a full stop unless they end in "!".
[[nodiscard]] std::string ruleText(const vault::RuleMessage& message);

} // namespace cli
