#pragma once
// An input rule's message, given in a window's words (vault/rule_message.h), as
// the companion prints it: on one line.

#include "vault/rule_message.h"

#include <string>
#include <string_view>

namespace cli {

// The lines joined by a space, ended by a full stop unless they end in "!".
[[nodiscard]] std::string ruleText(const vault::RuleMessage& message);

// Why a new master password typed as `first` and `second` is refused, in the
// registration window's words, each message followed by a space; empty when it passes.
[[nodiscard]] std::string newMasterRefusal(std::string_view first, std::string_view second);

} // namespace cli
