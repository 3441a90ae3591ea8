#pragma once
// How every command tells a damaged line of the store.

#include "cli/session.h"
#include "vault/record.h"
#include "vault/store.h"

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// "строка N: <why>" and a line feed.
[[nodiscard]] std::string damagedLineText(const vault::StoreLine& line);
// The same, for a line already judged.
[[nodiscard]] std::string damagedLineText(const vault::DamagedLine& line);

// What a command that needs every entry says after the damaged lines.
inline constexpr std::string_view damagedStoreAdvice =
    "Файл Passwords поврежден: «check» покажет строки, «salvage» спасет остальные.";

// Tells each of `lines`, then the advice and `nothingDone` (when given); returns Refused.
[[nodiscard]] int tellDamagedStore(Session& session, const std::vector<vault::DamagedLine>& lines,
                                   std::string_view nothingDone = {});

} // namespace cli
