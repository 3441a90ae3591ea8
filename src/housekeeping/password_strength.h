#pragma once
// How strong passwords are, as zxcvbn estimates them: the base-2 logarithm of
// the guesses needed by an attacker who tries common passwords, words, names,
// keyboard walks, dates, sequences and repeats first.

#include <atomic>
#include <cstddef>
#include <vector>

namespace housekeeping {

// A password estimated below this many bits is weak.
inline constexpr double strongBits = 65;

// How far a long piece of work has come, read by another thread while it runs,
// and its stop: a window shows the one and sets the other when it closes.
struct Progress {
    std::atomic<std::size_t> total{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
};

// The estimate for each password, in order; the work is shared between the
// processor's cores. zxcvbn reads each up to its first NUL. With `progress`, each
// estimate counts as done, and a stop leaves the rest unestimated (0).
[[nodiscard]] std::vector<double> estimateBits(const std::vector<const char*>& passwords, Progress* progress = nullptr);

} // namespace housekeeping
