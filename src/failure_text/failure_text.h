#pragma once
// Why a file operation failed, in Russian words for the user: one text for
// every way the program speaks (its windows and its command line).

#include "vault/change_record.h"

#include <string>
#include <system_error>

namespace failure_text {

// A short sentence in UTF-8, ending with a full stop.
[[nodiscard]] std::string failureText(std::error_code error);

// Why a change of the master password cut short could not be finished: as
// failureText, naming the file the recovery stopped at.
[[nodiscard]] std::string changeFailureText(const vault::ChangeRecovery& recovery);

} // namespace failure_text
