#pragma once
// Random passwords for new entries, from OpenSSL's generator.

#include "files/secure.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace vault {

inline constexpr std::size_t minGeneratedLength = 8;
inline constexpr std::size_t maxGeneratedLength = 128;
inline constexpr std::size_t defaultGeneratedLength = 20;

// The 94 printable ASCII characters other than the space, '!' to '~'.
inline constexpr char firstGenerated = '!';
inline constexpr char lastGenerated = '~';
inline constexpr std::size_t generatedAlphabetSize = lastGenerated - firstGenerated + 1;

// A password of `length` characters (minGeneratedLength to maxGeneratedLength),
// uniform over the passwords that hold at least one small Latin letter, one
// capital, one digit and one symbol; nothing when the length is out of range or
// the random source fails.
[[nodiscard]] std::optional<SecureString> generatePassword(std::size_t length);

} // namespace vault
