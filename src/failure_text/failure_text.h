#pragma once
// Why a file operation failed, in Russian words for the user: one text for
// every way the program speaks (its windows and its command line).

#include <string>
#include <system_error>

namespace failure_text {

// A short sentence in UTF-8, ending with a full stop.
[[nodiscard]] std::string failureText(std::error_code error);

} // namespace failure_text
