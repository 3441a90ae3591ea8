// Feeds arbitrary bytes to the record decoder and, as the content of a whole
// store, to the store reader, both under a fixed vault key and all in memory;
// and to the one-pass decoder of the outer layers, against the first decoder
// (tests/support/reference_codec), as a line, as the Base64 inside one and as
// the record text inside one.
// Properties: a decoded record has at least one piece and reads back identical
// through the store reader; the reader sees one line per LF, and the rest as
// the tail; the one-pass decoder gives the first decoder's verdict and text.

#include "files/hex.h"
#include "fuzz_key.h"
#include "fuzz_support.h"
#include "support/reference_codec.h"
#include "vault/codec.h"
#include "vault/record.h"
#include "vault/store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Buffers reused from input to input: fresh memory for each would make the
// allocator, not the code under test, the cost of a run.
struct Buffers {
    std::string before;
    std::vector<unsigned char> text, bytesBefore, bytes;
    std::string hex;
    std::string base64;
};

void decodesAsBefore(std::string_view hex, Buffers& buffers)
{
    const vault::HexBase64Fault verdict = reference::decodeHexBase64(hex, buffers.before);
    buffers.text.resize(vault::hexBase64Capacity(hex.size()));
    std::size_t size = 0;
    expect(vault::decodeHexBase64(hex, buffers.text.data(), size) == verdict);
    if (verdict == vault::HexBase64Fault::None)
        expect(size == buffers.before.size() && std::equal(buffers.before.begin(), buffers.before.end(), buffers.text.begin()));
}

void hexDecodesAsBefore(std::string_view hex, Buffers& buffers)
{
    buffers.bytesBefore.resize(hex.size() / 2);
    buffers.bytes.resize(hex.size() / 2);
    const bool hexBefore = reference::decodeHex(hex, buffers.bytesBefore.data());
    expect(vault::decodeHex(hex, buffers.bytes.data()) == hexBefore);
    if (hexBefore)
        expect(buffers.bytes == buffers.bytesBefore);
}

// Every byte mapped onto the Base64 alphabet and "=": random Base64 is then the rule, not the exception.
UNTRACED std::string_view base64Like(std::string_view bytes, std::string& text)
{
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    text.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = alphabet[static_cast<unsigned char>(bytes[i]) % alphabet.size()];
    return text;
}

UNTRACED std::string_view hexOf(std::string_view bytes, bool upperCase, std::string& hex)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    hex.resize(2 * bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        hex[2 * i] = digits[static_cast<unsigned char>(bytes[i]) >> 4];
        hex[2 * i + 1] = digits[static_cast<unsigned char>(bytes[i]) & 0x0f];
    }
    return hex;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vault::VaultKey key = fuzzKey();
    static Buffers buffers;
    static vault::RecordDecoder decoder(key);
    static vault::Pieces pieces;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The input as a line, as hexadecimal digits, as the Base64 inside a line (as
    // it is, and as Base64 characters), as the record text inside one. The
    // decoders work pair by pair and group by group, so all but the line need no
    // more than a short head.
    decodesAsBefore(input, buffers);
    const std::string_view head = input.substr(0, 512);
    hexDecodesAsBefore(head, buffers);
    decodesAsBefore(hexOf(head, size % 2 != 0, buffers.hex), buffers);
    decodesAsBefore(hexOf(base64Like(head, buffers.base64), false, buffers.hex), buffers);
    decodesAsBefore(hexOf(vault::encodeBase64(data, head.size()), false, buffers.hex), buffers);

    const bool decoded = decoder.decode(input, pieces) == vault::RecordFault::None;
    expect(!decoded || !pieces.empty()); // a decoded record always has at least one piece
    if (decoded) {
        bool identical = false;
        const vault::StoreScan scan =
            vault::scanRecordBytes(std::string(input) + '\n', key, [&](const vault::StoreLine& line) {
                identical = line.fault == vault::RecordFault::None && line.pieces == pieces;
                return true;
            });
        // What the decoder accepts, the store reader returns unchanged.
        expect(identical && scan.lines == 1 && scan.tailSize == 0);
    }

    const vault::StoreScan scan = vault::scanRecordBytes(input, key, [](const vault::StoreLine&) { return true; });
    const char* lastLf = static_cast<const char*>(::memrchr(input.data(), '\n', input.size()));
    const std::size_t tail = lastLf ? static_cast<std::size_t>(input.data() + input.size() - lastLf - 1) : input.size();
    // One line per LF, and what follows the last one is the tail.
    expect(!scan.error && scan.lines == lineFeedsIn(input) && scan.tailSize == tail);
    return 0;
}
