#pragma once
// How every command tells a damaged line of the store.

#include "vault/store.h"

#include <string>
#include <string_view>

namespace cli {

// "строка N: <why>" and a line feed.
[[nodiscard]] std::string damagedLineText(const vault::StoreLine& line);
// The same, for line `number` with `fault`, which holds nothing when `empty`.
[[nodiscard]] std::string damagedLineText(std::size_t number, vault::RecordFault fault, bool empty);

// What a command that needs every entry says after the damaged lines.
inline constexpr std::string_view damagedStoreAdvice =
    "Файл Passwords поврежден: «check» покажет строки, «salvage» спасет остальные.";

} // namespace cli
