#pragma once
// Character classes used by the input rules, and the salt generator.

#include <string>
#include <string_view>

namespace vault {

inline constexpr std::string_view Lat = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view Num = "0123456789";
// Every printable ASCII character that is neither a letter, a digit nor the space.
// The order matters: it decides which of them a salt can hold.
inline constexpr std::string_view Sym = "!#$%&`()*+,-./:;<>=?@{}_[]~|\\^'\"";

// Salt alphabet: Lat + Num + Sym. Only positions 0..65 are drawn, so a salt never
// holds the apostrophe or the double quote.
inline constexpr std::string_view Ran_sym =
    "abcdefghijklmnopqrstuvwxyz0123456789!#$%&`()*+,-./:;<>=?@{}_[]~|\\^'\"";
inline constexpr std::size_t Salt_Alphabet_Drawn = 66;
inline constexpr std::size_t Salt_Min_Length = 40;
inline constexpr std::size_t Salt_Max_Length = 100;

static_assert(Lat.size() == 26 && Num.size() == 10 && Sym.size() == 32);
static_assert(Ran_sym.size() == Lat.size() + Num.size() + Sym.size());
static_assert(Ran_sym.substr(0, 26) == Lat && Ran_sym.substr(26, 10) == Num && Ran_sym.substr(36) == Sym);

// A new salt: length uniform on 40..100, each character uniform on Ran_sym[0..65],
// from a general-purpose generator seeded once per process from a non-fixed seed.
[[nodiscard]] std::string Make_Salt();

// True when every character is in U+0000..U+007F (the empty text is ASCII).
[[nodiscard]] bool Is_Ascii(std::string_view bytes);

} // namespace vault
