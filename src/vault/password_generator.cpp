#include "vault/password_generator.h"

#include "vault/charset.h"

#include <openssl/rand.h>

#include <cctype>

namespace vault {

namespace {

// The largest multiple of the alphabet's size that a byte can hold: bytes at or
// above it are drawn again, so that no character is likelier than another.
constexpr unsigned acceptedBytes = 256 / generatedAlphabetSize * generatedAlphabetSize;

bool holdsEveryClass(const SecureString& password)
{
    bool small = false, capital = false, digit = false, symbol = false;
    for (const char c : password) {
        const auto u = static_cast<unsigned char>(c);
        small = small || std::islower(u);
        capital = capital || std::isupper(u);
        digit = digit || std::isdigit(u);
        symbol = symbol || symbols.find(c) != std::string_view::npos;
    }
    return small && capital && digit && symbol;
}

// Fills `password` with `length` characters, each uniform over the alphabet.
bool drawUniform(SecureString& password, std::size_t length)
{
    SecureBytes random(2 * length);
    password.clear();
    while (password.size() < length) {
        if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1)
            return false;
        for (const unsigned char byte : random)
            if (byte < acceptedBytes && password.size() < length)
                password.push_back(static_cast<char>(firstGenerated + byte % generatedAlphabetSize));
    }
    return true;
}

} // namespace

std::optional<SecureString> generatePassword(std::size_t length)
{
    if (length < minGeneratedLength || length > maxGeneratedLength)
        return std::nullopt;
    SecureString password;
    // The whole password is drawn again until it holds all four classes: putting a
    // missing class into one place instead would make that place, and the passwords,
    // no longer uniform. Even at 8 characters about one draw in two succeeds.
    do {
        if (!drawUniform(password, length))
            return std::nullopt;
    } while (!holdsEveryClass(password));
    return password;
}

} // namespace vault
