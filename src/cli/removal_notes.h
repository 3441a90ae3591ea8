#pragma once
// What the commands that take lines out of the store say of the list of removals
// (vault/removals.h).

#include "cli/session.h"

#include <string_view>
#include <system_error>

namespace cli {

// Warns, when `error` is set, that the old lines are out of the store but not on
// the list, so that a merge may bring them back.
void tellRemovalError(Session& session, std::error_code error);

// "Запись «SERVICE» (логин «LOGIN») удалена и не возвращена.", names on one line.
[[nodiscard]] std::string notBroughtBackText(std::string_view service, std::string_view login);

} // namespace cli
