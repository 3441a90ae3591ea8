/*
 * Converts bytes to lower-case hex and back through tables computed at compile time. Encoding
 * copies one digit pair a byte; decoding looks up each character and judges the whole text once at
 * the end.
 */
#include "files/hex.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vault {

namespace {

constexpr std::string_view hexDigits = "0123456789abcdef";
constexpr std::uint8_t notHexDigit = 0xff;

} // namespace

void appendHex(std::string& out, const unsigned char* data, std::size_t size)
{
    // Each byte as its two digits, one lookup a byte: sealing a large store writes millions.
    static constexpr auto digitPairs = [] {
        std::array<std::array<char, 2>, 256> pairs {};
        // Byte 0x3f gives the pair '3', 'f': its high four bits pick the first digit, its low four
        // the second.
        for (std::size_t byte = 0; byte < pairs.size(); ++byte)
            pairs[byte] = {hexDigits[byte >> 4], hexDigits[byte & 0x0f]};
        return pairs;
    }();
    const std::size_t start = out.size();
    // Grown once to the final length; what out already held stays in front.
    out.resize(start + 2 * size);
    char* p = out.data() + start;
    for (std::size_t i = 0; i < size; ++i, p += 2)
        std::memcpy(p, digitPairs[data[i]].data(), 2);
}

// out needs room for text.size() / 2 bytes. They are written even when the text proves invalid, so
// use them only after true.
bool decodeHex(std::string_view text, unsigned char* out)
{
    static constexpr auto digitValues = [] {
        std::array<std::uint8_t, 256> values {};
        values.fill(notHexDigit);
        for (unsigned c = 0; c < 10; ++c)
            values['0' + c] = static_cast<std::uint8_t>(c);
        for (unsigned c = 0; c < 6; ++c)
            values['a' + c] = values['A' + c] = static_cast<std::uint8_t>(10 + c);
        return values;
    }();
    if (text.size() % 2 != 0)
        return false;
    std::uint8_t flags = 0;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::uint8_t high = digitValues[static_cast<unsigned char>(text[i])];
        const std::uint8_t low = digitValues[static_cast<unsigned char>(text[i + 1])];
        // "4A" gives 4 and 10, hence 0x4a. Real digits are at most 0x0f, while any other character
        // is 0xff and leaves high bits in flags that no later character can clear.
        flags |= high | low;
        *out++ = static_cast<unsigned char>(high << 4 | (low & 0x0f));
    }
    return (flags & 0xf0) == 0;
}

} // namespace vault
