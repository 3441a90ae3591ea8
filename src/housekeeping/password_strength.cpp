// Invariant: zxcvbn sees each password once, and the stacks it ran on are
// overwritten before its threads end.
#include "housekeeping/password_strength.h"

#include <openssl/crypto.h>
#include <zxcvbn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

namespace housekeeping {

namespace {

// Estimating one password takes tens of microseconds: fewer than this many
// passwords a core are not worth a thread.
constexpr std::size_t passwordsPerThread = 64;

// zxcvbn copies parts of the password into its stack frames (its leet
// variants, the reversed password) and leaves them there; this overwrites more
// stack than its deepest recursion uses.
[[gnu::noinline]] void wipeStack()
{
    std::array<unsigned char, 64 * 1024> area;
    OPENSSL_cleanse(area.data(), area.size());
}

} // namespace

std::vector<double> estimateBits(const std::vector<const char*>& passwords, Progress* progress)
{
    std::vector<double> bits(passwords.size());
    std::atomic<std::size_t> next{0};
    const auto estimate = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < passwords.size() && !(progress && progress->stop);) {
            const double estimated = ZxcvbnMatch(passwords[i], nullptr, nullptr);
            bits[i] = std::isfinite(estimated) ? estimated : 0;
            if (progress)
                progress->done.fetch_add(1, std::memory_order_relaxed);
        }
        wipeStack();
    };
    const std::size_t wanted = std::min<std::size_t>(std::max(std::thread::hardware_concurrency(), 1u),
                                                     passwords.size() / passwordsPerThread + 1);
    {
        std::vector<std::jthread> helpers;
        for (std::size_t i = 1; i < wanted; ++i) {
            try {
                helpers.emplace_back(estimate);
            } catch (const std::system_error&) {
                break; // no more threads to be had: the others share the work
            }
        }
        estimate();
    }
    return bits;
}

} // namespace housekeeping
