#pragma once
// Strict UTF-8: no overlong forms, no UTF-16 surrogates, nothing past U+10FFFF.

#include <cstddef>
#include <string_view>

namespace vault {

// The line (from 1) of the first byte that is not UTF-8, or 0 when all of `text` is.
[[nodiscard]] std::size_t firstLineNotUtf8(std::string_view text);
[[nodiscard]] bool isUtf8(std::string_view text);

} // namespace vault
