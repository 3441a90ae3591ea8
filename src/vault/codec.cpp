#include "vault/codec.h"

#include <openssl/evp.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <memory>

namespace vault {

namespace {

constexpr std::string_view hexDigits = "0123456789abcdef";
constexpr std::string_view base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// What two characters tell as hexadecimal digits, looked up at once. Bits 8-15:
// the byte they spell; bits 0-5: that byte's Base64 value (0 for "=" and
// anything outside the alphabet); and the flags below.
constexpr std::uint16_t notHexFlag = 0x80;    // not two hexadecimal digits (the rest is 0)
constexpr std::uint16_t notBase64Flag = 0x40; // a byte outside the Base64 alphabet, "=" included
constexpr std::uint16_t sextetMask = 0x3f;
using PairTable = std::array<std::uint16_t, 65536>;

// Built at the first use: a constant expression this large exceeds clang's evaluation limit.
const PairTable& pairTable()
{
    static const std::unique_ptr<const PairTable> table = [] {
        auto hexValue = [](unsigned c) {
            return c >= '0' && c <= '9' ? int(c - '0')
                : c >= 'a' && c <= 'f'  ? int(c - 'a' + 10)
                : c >= 'A' && c <= 'F'  ? int(c - 'A' + 10)
                                        : -1;
        };
        auto base64Value = [](unsigned c) {
            return c >= 'A' && c <= 'Z' ? int(c - 'A')
                : c >= 'a' && c <= 'z'  ? int(c - 'a' + 26)
                : c >= '0' && c <= '9'  ? int(c - '0' + 52)
                : c == '+'              ? 62
                : c == '/'              ? 63
                                        : -1;
        };
        auto built = std::make_unique<PairTable>();
        for (unsigned first = 0; first < 256; ++first)
            for (unsigned second = 0; second < 256; ++second) {
                const int high = hexValue(first);
                const int low = hexValue(second);
                std::uint16_t entry = notHexFlag;
                if (high >= 0 && low >= 0) {
                    const auto byte = static_cast<unsigned>(high << 4 | low);
                    const int sextet = base64Value(byte);
                    entry = static_cast<std::uint16_t>(byte << 8 | (sextet < 0 ? notBase64Flag : unsigned(sextet)));
                }
                (*built)[first | second << 8] = entry;
            }
        return built;
    }();
    return *table;
}

// The entry for the two characters at `at`, the first in the low byte of the index.
inline std::uint16_t pairAt(const PairTable& table, const unsigned char* at)
{
    return table[static_cast<std::size_t>(at[0] | at[1] << 8)];
}

inline bool isPadding(std::uint16_t entry) { return entry == ('=' << 8 | notBase64Flag); }

// Three bytes from four Base64 values, the first in the top bits.
inline std::uint32_t joinSextets(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    return (a & sextetMask) << 18 | (b & sextetMask) << 12 | (c & sextetMask) << 6 | (d & sextetMask);
}

inline void putTriple(unsigned char* out, std::uint32_t triple)
{
    out[0] = static_cast<unsigned char>(triple >> 16);
    out[1] = static_cast<unsigned char>(triple >> 8);
    out[2] = static_cast<unsigned char>(triple);
}

// True when `size` characters (an even count) are all hexadecimal digits.
bool allHex(const unsigned char* in, std::size_t size)
{
    const PairTable& table = pairTable();
    std::uint16_t flags = 0;
    for (std::size_t i = 0; i < size; i += 2)
        flags |= pairAt(table, in + i);
    return (flags & notHexFlag) == 0;
}

} // namespace

std::string encodeBase64(const unsigned char* data, std::size_t size)
{
    std::string text(4 * ((size + 2) / 3), '\0');
    if (size > INT_MAX)
        return {};
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
    text.resize(written < 0 ? 0 : static_cast<std::size_t>(written));
    return text;
}

void appendHexBase64(std::string& out, const unsigned char* data, std::size_t size)
{
    // Two Base64 characters (twelve bits) as their four hexadecimal digits, so that
    // three bytes take two lookups.
    static constexpr auto digitQuads = [] {
        std::array<std::array<char, 4>, 4096> quads {};
        for (std::size_t bits = 0; bits < quads.size(); ++bits) {
            const auto first = static_cast<unsigned char>(base64Alphabet[bits >> 6]);
            const auto second = static_cast<unsigned char>(base64Alphabet[bits & 0x3f]);
            quads[bits] = {hexDigits[first >> 4], hexDigits[first & 0x0f], hexDigits[second >> 4], hexDigits[second & 0x0f]};
        }
        return quads;
    }();
    const std::size_t start = out.size();
    out.resize(start + 8 * ((size + 2) / 3));
    char* p = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3, p += 8) {
        const std::uint32_t triple = std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
        std::memcpy(p, digitQuads[triple >> 12].data(), 4);
        std::memcpy(p + 4, digitQuads[triple & 0xfff].data(), 4);
    }
    if (i == size)
        return;
    // The last one or two bytes: their characters, then "=" ("3d") for each missing byte.
    const std::uint32_t last = std::uint32_t{data[i]} << 16 | (i + 1 < size ? std::uint32_t{data[i + 1]} << 8 : 0);
    std::memcpy(p, digitQuads[last >> 12].data(), 4);
    std::memcpy(p + 4, i + 1 < size ? digitQuads[last & 0xfff].data() : "3d3d", 4);
    if (i + 1 < size)
        std::memcpy(p + 6, "3d", 2);
}

HexBase64Fault decodeHexBase64(std::string_view hex, unsigned char* out, std::size_t& textSize)
{
    const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
    if (hex.size() % 8 != 0) // not whole groups of four Base64 characters
        return hex.size() % 2 != 0 || !allHex(in, hex.size()) ? HexBase64Fault::NotHex : HexBase64Fault::NotBase64;
    if (hex.empty()) {
        textSize = 0;
        return HexBase64Fault::None;
    }
    const PairTable& table = pairTable();
    // Faults are gathered and judged at the end, so that the loop never branches on them.
    std::uint32_t flags = 0;
    std::uint32_t highBits = 0;
    const std::size_t groups = hex.size() / 8;
    for (std::size_t group = 1; group < groups; ++group, in += 8, out += 3) {
        const std::uint32_t a = pairAt(table, in), b = pairAt(table, in + 2), c = pairAt(table, in + 4),
                            d = pairAt(table, in + 6);
        flags |= a | b | c | d;
        const std::uint32_t triple = joinSextets(a, b, c, d);
        highBits |= triple;
        putTriple(out, triple);
    }
    // The last group may end in one or two "=".
    const std::uint32_t a = pairAt(table, in), b = pairAt(table, in + 2), c = pairAt(table, in + 4),
                        d = pairAt(table, in + 6);
    flags |= (a | b | c | d) & notHexFlag;
    const std::size_t padding = isPadding(static_cast<std::uint16_t>(d))
        ? (isPadding(static_cast<std::uint16_t>(c)) ? 2 : 1)
        : 0;
    flags |= a | b | (padding < 2 ? c : 0) | (padding < 1 ? d : 0);
    if (flags & notHexFlag)
        return HexBase64Fault::NotHex;
    if (flags & notBase64Flag)
        return HexBase64Fault::NotBase64;
    const std::uint32_t triple = joinSextets(a, b, c, d);
    // The bits "=" leaves over are not text.
    highBits |= triple & (0xffffffu << (8 * padding));
    putTriple(out, triple);
    if (highBits & 0x808080u)
        return HexBase64Fault::NotAscii;
    textSize = 3 * groups - padding;
    return HexBase64Fault::None;
}

} // namespace vault
