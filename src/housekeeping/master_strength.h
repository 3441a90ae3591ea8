#pragma once
// How long the master password would stand against a search of its key file:
// the key is one SHA-256 of the password, with no work factor, so an attacker
// with the file tries passwords as fast as one graphics card hashes them.

#include <string>

namespace housekeeping {

// SHA-256 hashes of short inputs a second on one current graphics card.
inline constexpr double guessesPerSecond = 1e10;

// The time to find a password of zxcvbn's estimate `bits` (log2 of its guesses) at
// guessesPerSecond, in Russian words: «меньше часа», «около 3 лет».
[[nodiscard]] std::string timeToFindWords(double bits);

// The guesses that zxcvbn's estimate `bits` stands for, in words: «около 300
// попыток», «около 10 в 23-й степени попыток».
[[nodiscard]] std::string guessesWords(double bits);

} // namespace housekeeping
