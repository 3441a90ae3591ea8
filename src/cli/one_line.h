#pragma once
// A name from the store shown inside one line of a message.

#include <string>
#include <string_view>

namespace cli {

// Control characters, which could start a line of their own, as "?".
[[nodiscard]] std::string oneLine(std::string_view text);

} // namespace cli
