#include "vault/charset.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <type_traits>

namespace vault {

namespace {

// One for each thread, as threads that seal parts of a store at once each draw salts.
std::mt19937_64& generator()
{
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return engine;
}

} // namespace

std::string makeSalt()
{
    auto& engine = generator();
    std::uniform_int_distribution<std::size_t> length(saltMinLength, saltMaxLength);
    const std::size_t size = length(engine);
    // Each draw gives eight bytes; a byte below three times the characters drawn
    // picks one of them uniformly and is kept, a larger one is dropped: six
    // characters a draw on average rather than one, and no branch on the bytes, as
    // sealing a large store anew draws millions.
    constexpr unsigned accepted = 3 * saltAlphabetDrawn;
    static_assert(accepted <= 256);
    char drawn[saltMaxLength + 8]; // room for the last draw's eight
    for (std::size_t filled = 0; filled < size;)
        for (std::uint64_t bits = engine(), left = 8; left > 0; --left, bits >>= 8) {
            const auto byte = static_cast<unsigned>(bits & 0xff);
            drawn[filled] = saltAlphabet[byte % saltAlphabetDrawn];
            filled += byte < accepted ? 1 : 0;
        }
    return std::string(drawn, size);
}

namespace {

template <class Unit>
bool allAscii(std::basic_string_view<Unit> text)
{
    return std::all_of(text.begin(), text.end(), [](Unit unit) { return std::make_unsigned_t<Unit>(unit) < 0x80; });
}

} // namespace

bool isAscii(std::string_view bytes) { return allAscii(bytes); }

bool isAscii(std::u16string_view units) { return allAscii(units); }

} // namespace vault
