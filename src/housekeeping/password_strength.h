#pragma once
// How strong passwords are, as zxcvbn estimates them: the base-2 logarithm of
// the guesses needed by an attacker who tries common passwords, words, names,
// keyboard walks, dates, sequences and repeats first.

#include <vector>

namespace housekeeping {

// A password estimated below this many bits is weak.
inline constexpr double strongBits = 65;

// The estimate for each password, in order; the work is shared between the
// processor's cores. zxcvbn reads each up to its first NUL.
[[nodiscard]] std::vector<double> estimateBits(const std::vector<const char*>& passwords);

} // namespace housekeeping
