/*
 * Decodes an entry record in three separate passes: hex to Base64 bytes, Base64 to text, then an
 * ASCII check. decodeHexBase64() runs them in that order and stops at the first that fails, so the
 * verdict names the outermost broken layer.
 */
#include "support/reference_codec.h"

#include "files/hex.h"
#include "vault/charset.h"

#include <openssl/evp.h>

#include <array>
#include <climits>
#include <vector>

namespace reference {

namespace {

// Starting from -1 everywhere marks each byte that is not a hex digit, including those from 128
// up.
constexpr std::array<signed char, 256> hexValues = [] {
    std::array<signed char, 256> table{};
    table.fill(-1);
    for (std::size_t i = 0; i < 10; ++i)
        table['0' + i] = static_cast<signed char>(i);
    for (std::size_t i = 0; i < 6; ++i) {
        table['a' + i] = static_cast<signed char>(10 + i);
        table['A' + i] = static_cast<signed char>(10 + i);
    }
    return table;
}();

constexpr std::array<bool, 256> base64Alphabet = [] {
    std::array<bool, 256> table{};
    for (char c = 'A'; c <= 'Z'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    for (char c = 'a'; c <= 'z'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    for (char c = '0'; c <= '9'; ++c)
        table[static_cast<unsigned char>(c)] = true;
    table['+'] = table['/'] = true;
    return table;
}();

} // namespace

bool decodeHex(std::string_view text, unsigned char* out)
{
    if (text.size() % 2 != 0)
        return false;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexValues[in[i]];
        const int low = hexValues[in[i + 1]];
        // One test covers both digits: -1 has all its bits set, so OR with any value stays
        // negative.
        if ((high | low) < 0)
            return false;
        *out++ = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

bool decodeBase64(std::string_view text, unsigned char* out, std::size_t& decodedSize)
{
    // EVP_DecodeBlock takes its length as an int, so a longer text must be refused before the
    // cast.
    if (text.size() % 4 != 0 || text.size() > INT_MAX)
        return false;
    std::size_t padding = 0;
    // A text that is not empty has at least four characters here, so size() - 2 is in range.
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    // EVP_DecodeBlock skips white space at the ends, so strictness has to come from this check. It
    // also refuses a third "=", since at most two are left out as padding.
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (!base64Alphabet[in[i]])
            return false;
    if (text.empty()) {
        decodedSize = 0;
        return true;
    }
    const int written = EVP_DecodeBlock(out, in, static_cast<int>(text.size()));
    if (written < 0 || static_cast<std::size_t>(written) < padding)
        return false;
    // EVP_DecodeBlock counts padding as zero bytes: "QQ==" gives 3, less 2 of padding, leaving the
    // single byte "A".
    decodedSize = static_cast<std::size_t>(written) - padding;
    return true;
}

vault::HexBase64Fault decodeHexBase64(std::string_view hex, std::string& text)
{
    // Reused from call to call: the fuzzer calls this for every input.
    thread_local std::vector<unsigned char> base64;
    thread_local std::vector<unsigned char> decoded;
    // An odd length rounds down here, but decodeHex() refuses it before writing anything.
    base64.resize(hex.size() / 2);
    if (!decodeHex(hex, base64.data()))
        return vault::HexBase64Fault::NotHex;
    decoded.resize(base64.size() / 4 * 3);
    std::size_t size = 0;
    if (!decodeBase64({reinterpret_cast<const char*>(base64.data()), base64.size()}, decoded.data(), size))
        return vault::HexBase64Fault::NotBase64;
    // Assigned before the ASCII check, so NotAscii still hands back the decoded bytes, while the
    // two earlier faults leave `text` as it was.
    text.assign(reinterpret_cast<const char*>(decoded.data()), size);
    return vault::isAscii(text) ? vault::HexBase64Fault::None : vault::HexBase64Fault::NotAscii;
}

} // namespace reference
