#include "vault/charset.h"

#include <algorithm>
#include <random>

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

std::string Make_Salt()
{
    auto& engine = generator();
    std::uniform_int_distribution<std::size_t> length(Salt_Min_Length, Salt_Max_Length);
    std::uniform_int_distribution<std::size_t> position(0, Salt_Alphabet_Drawn - 1);
    std::string salt(length(engine), '\0');
    for (char& c : salt)
        c = Ran_sym[position(engine)];
    return salt;
}

bool Is_Ascii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace vault
