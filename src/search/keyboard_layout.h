#pragma once
// A search text as the user meant it. Entries hold ASCII only, so a Cyrillic
// letter in a search is always a key struck with the keyboard in the Russian
// layout: it is read as the Latin key it shares (ЙЦУКЕН over QWERTY).

#include "files/secure.h"

#include <optional>
#include <string_view>

namespace search {

[[nodiscard]] constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// `text` (UTF-8) in lower case, each Cyrillic letter read as its key on the
// Latin layout (Shift kept: «Ю» is «>»); nothing when it holds any other
// non-ASCII character or is not UTF-8, since no entry can hold that.
[[nodiscard]] std::optional<vault::SecureString> searchKey(std::string_view text);

} // namespace search
