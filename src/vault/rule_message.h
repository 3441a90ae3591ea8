#pragma once
// A message an input rule gives, in the words of the window that has always
// shown it: one line, or two lines that the window shows in two slots, one
// under the other. Other front ends join the lines.

#include <string_view>

namespace vault {

struct RuleMessage {
    constexpr RuleMessage(std::string_view first, std::string_view second = {}) : firstLine(first), secondLine(second) {}
    std::string_view firstLine;
    std::string_view secondLine; // empty for a message of one line
};

} // namespace vault
