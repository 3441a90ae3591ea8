#pragma once
// How every command tells a damaged line of the store.

#include "vault/store.h"

#include <string>

namespace cli {

// "строка N: <why>" and a line feed.
[[nodiscard]] std::string damagedLineText(const vault::StoreLine& line);

} // namespace cli
