#pragma once
// Character classes used by the input rules, and the salt generator.

#include <string>
#include <string_view>

namespace vault {

inline constexpr std::string_view latinLetters = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view digits = "0123456789";
// Every printable ASCII character that is neither a letter, a digit nor the space.
// The order matters: it decides which of them a salt can hold.
inline constexpr std::string_view symbols = "!#$%&`()*+,-./:;<>=?@{}_[]~|\\^'\"";

// Salt alphabet: latinLetters + digits + symbols. Only positions 0..65 are drawn, so a salt never
// holds the apostrophe or the double quote. Salts have always been drawn so; it
// looks like an off-by-two but is kept, and readers accept any ASCII salt anyway.
inline constexpr std::string_view saltAlphabet =
    "abcdefghijklmnopqrstuvwxyz0123456789!#$%&`()*+,-./:;<>=?@{}_[]~|\\^'\"";
inline constexpr std::size_t saltAlphabetDrawn = 66;
inline constexpr std::size_t saltMinLength = 40;
inline constexpr std::size_t saltMaxLength = 100;

static_assert(latinLetters.size() == 26 && digits.size() == 10 && symbols.size() == 32);
static_assert(saltAlphabet.size() == latinLetters.size() + digits.size() + symbols.size());
static_assert(saltAlphabet.substr(0, 26) == latinLetters && saltAlphabet.substr(26, 10) == digits && saltAlphabet.substr(36) == symbols);

// A new salt: length uniform on 40..100, each character uniform on saltAlphabet[0..65],
// from a general-purpose generator seeded once per process (and per thread) from a non-fixed seed.
[[nodiscard]] std::string makeSalt();

// The one ASCII rule: true when every character is in U+0000..U+007F (the empty
// text is ASCII), for bytes and for UTF-16 code units (a typed text) alike.
[[nodiscard]] bool isAscii(std::string_view bytes);
[[nodiscard]] bool isAscii(std::u16string_view units);

} // namespace vault
