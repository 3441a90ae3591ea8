#pragma once
// Why a file operation failed, in Russian words for the user: one text for
// every way the program speaks (its windows and its command line).

#include <string>
#include <system_error>

namespace reasons {

// A short sentence in UTF-8, ending with a full stop.
[[nodiscard]] std::string failureReason(std::error_code error);

} // namespace reasons
