#pragma once
// How every command tells a damaged line of the store.

#include "vault/store.h"

#include <string>

namespace cli {

// "строка N: <why>" and a line feed.
[[nodiscard]] std::string damagedLineText(const vault::StoreLine& line);
// The same for line `number` with `fault`; `empty` when the line has no bytes.
[[nodiscard]] std::string damagedLineText(std::size_t number, vault::RecordFault fault, bool empty);

} // namespace cli
