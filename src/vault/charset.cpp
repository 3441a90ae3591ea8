#include "vault/charset.h"

#include <algorithm>
#include <random>
#include <type_traits>

namespace vault {

namespace {

std::mt19937_64& generator()
{
    static std::mt19937_64 engine = [] {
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
    std::uniform_int_distribution<std::size_t> position(0, saltAlphabetDrawn - 1);
    std::string salt(length(engine), '\0');
    for (char& c : salt)
        c = saltAlphabet[position(engine)];
    return salt;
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
