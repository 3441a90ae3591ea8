/*
 * Turns the pieces of an entry into one line of text and back. Encoding joins the pieces with a
 * separator built from the salt, seals them with AES-256-GCM, lays out salt, nonce and sealed
 * bytes as text, and wraps that in Base64 and then hexadecimal; decoding undoes the layers in
 * reverse and reports the one that failed. RecordEncoder and RecordDecoder set the key once and
 * reuse their cipher context and buffers for every record, so one object must not serve two
 * threads at once.
 */
#include "vault/record.h"

#include "files/hex.h"
#include "vault/charset.h"
#include "vault/codec.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace vault {

namespace {

// The length of the entry record that seals a plaintext of `plainSize` bytes under a salt of `saltSize`.
std::size_t recordSizeOf(std::size_t saltSize, std::size_t plainSize)
{
    // The nonce, ciphertext and tag double in size as hexadecimal. Base64 then rounds up to whole
    // groups of three bytes, and the outer hexadecimal doubles the result: a text of 100 bytes
    // makes 4 * 34 = 136 Base64 characters and a record of 272.
    const std::size_t textSize = saltSize + 2 * recordSeparator.size() + 2 * nonceSize + 2 * (plainSize + tagSize);
    const std::size_t base64Size = 4 * ((textSize + 2) / 3);
    return 2 * base64Size;
}

std::string_view view(const unsigned char* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// True when no byte is above 0x7F. Eight bytes at a time: the opened entry is
// checked for every record, and isAscii goes one byte at a time.
bool allAscii(const unsigned char* data, std::size_t size)
{
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        // A high bit set in any byte survives the OR, so one test after the loops is enough, and
        // byte order does not matter.
        bits |= word;
    }
    for (; i < size; ++i)
        bits |= data[i];
    return (bits & 0x8080808080808080u) == 0;
}

// The first occurrence of `separator` in `text`, or nullptr: memchr finds the
// candidates for its first character, which the hexadecimal parts never hold.
const char* find(std::string_view text, std::string_view separator)
{
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (static_cast<std::size_t>(end - at) >= separator.size()) {
        // Only positions with room for a whole separator are searched, so memcmp never reads past
        // the end: 10 characters and a separator of 4 leave 7 starting positions. The loop
        // condition keeps this subtraction from wrapping.
        const auto* candidate = static_cast<const char*>(
            std::memchr(at, separator.front(), static_cast<std::size_t>(end - at) - separator.size() + 1));
        if (candidate == nullptr)
            return nullptr;
        if (std::memcmp(candidate, separator.data(), separator.size()) == 0)
            return candidate;
        at = candidate + 1;
    }
    return nullptr;
}

// Splits `text` at every non-overlapping occurrence of `separator`, from the left.
template <class Out>
void splitInto(std::string_view text, std::string_view separator, Out&& emit)
{
    // Emits one part more than there are separators, empty ones included: an empty text gives one
    // empty part, and a separator at the very end gives an empty last part.
    for (;;) {
        const char* at = find(text, separator);
        if (at == nullptr) {
            emit(text);
            return;
        }
        const auto before = static_cast<std::size_t>(at - text.data());
        emit(text.substr(0, before));
        text.remove_prefix(before + separator.size());
    }
}


} // namespace

std::string innerSeparator(std::string_view salt)
{
    std::string line = "||";
    line += salt;
    line += "||";
    return line;
}

// An index past the end gives an empty view, so a short entry can be read without checking its
// count. The view points into `pieces` and lasts only as long as that string is unchanged.
std::string_view piece(const Pieces& pieces, std::size_t index)
{
    return index < pieces.size() ? std::string_view(pieces[index].data(), pieces[index].size()) : std::string_view();
}

std::size_t recordSize(std::size_t saltSize, std::size_t serviceSize, std::size_t loginSize,
                        std::size_t passwordSize)
{
    // Three pieces need two separators: with a salt of 8 and pieces of 5, 6 and 10 characters, the
    // plaintext is 21 + 2 * 12 = 45 bytes.
    const std::size_t separatorSize = saltSize + 4; // innerSeparator: "||" salt "||"
    return recordSizeOf(saltSize, serviceSize + loginSize + passwordSize + 2 * separatorSize);
}

std::size_t recordSize(std::size_t saltSize, std::span<const std::string_view> pieces)
{
    // No pieces means no separators; without the test, size() - 1 would wrap to a huge number.
    std::size_t plainSize = (saltSize + 4) * (pieces.empty() ? 0 : pieces.size() - 1);
    for (const std::string_view piece : pieces)
        plainSize += piece.size();
    return recordSizeOf(saltSize, plainSize);
}

std::optional<std::string> encodeRecord(const VaultKey& key, std::string_view salt, std::string_view service,
                                         std::string_view login, std::string_view password)
{
    const std::string_view pieces[] = {service, login, password};
    return encodePieces(key, salt, pieces);
}

std::optional<std::string> encodePieces(const VaultKey& key, std::string_view salt,
                                         std::span<const std::string_view> pieces)
{
    RecordEncoder encoder(key);
    std::string record;
    if (!encoder.encode(salt, pieces, record))
        return std::nullopt;
    return record;
}

// Only the cipher and key are set here; the nonce follows with each record, which saves repeating
// the key setup. A failure is remembered in ready_ and makes every encode return false.
RecordEncoder::RecordEncoder(const VaultKey& key)
    : context_(EVP_CIPHER_CTX_new())
    , ready_(context_ != nullptr
             && EVP_EncryptInit_ex(context_, EVP_aes_256_gcm(), nullptr, key.bytes.data(), nullptr) == 1)
{
}

RecordEncoder::~RecordEncoder() { EVP_CIPHER_CTX_free(context_); }

bool RecordEncoder::encode(std::string_view salt, std::span<const std::string_view> pieces, std::string& out)
{
    // Every check and every step that can report failure comes before the write to `out`, so a
    // false return leaves `out` as it was.
    if (!ready_ || pieces.empty() || !isAscii(salt) || recordSize(salt.size(), pieces) > maxRecordSize
        || !std::all_of(pieces.begin(), pieces.end(), [](std::string_view piece) { return isAscii(piece); }))
        return false;
    separator_.assign("||").append(salt).append("||"); // innerSeparator, in a buffer kept for the next record
    plain_.clear();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            plain_.insert(plain_.end(), separator_.begin(), separator_.end());
        plain_.insert(plain_.end(), pieces[i].begin(), pieces[i].end());
    }

    // Random bytes are drawn for many nonces in one call. The counter goes back to zero only after
    // a successful draw, so after a failure the next call draws again instead of reusing old
    // nonces.
    if (noncesUsed_ == noncesPerDraw) {
        nonces_.resize(noncesPerDraw * nonceSize);
        if (RAND_bytes(nonces_.data(), static_cast<int>(nonces_.size())) != 1)
            return false;
        noncesUsed_ = 0;
    }
    // The counter moves on even if the sealing below fails. A nonce used twice under one key would
    // break GCM's secrecy and its authentication.
    const unsigned char* nonce = nonces_.data() + nonceSize * noncesUsed_++;
    sealed_.resize(plain_.size() + tagSize);
    int written = 0;
    int finalWritten = 0;
    // The null cipher and key keep those set in the constructor and change only the nonce. GCM
    // ciphertext is as long as its plaintext, so the tag goes directly after it, where decrypt
    // looks for it.
    const bool sealedOk = EVP_EncryptInit_ex(context_, nullptr, nullptr, nullptr, nonce) == 1
        && EVP_EncryptUpdate(context_, sealed_.data(), &written, plain_.data(), static_cast<int>(plain_.size())) == 1
        && EVP_EncryptFinal_ex(context_, sealed_.data() + written, &finalWritten) == 1
        && static_cast<std::size_t>(written + finalWritten) == plain_.size()
        && EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_GCM_GET_TAG, tagSize, sealed_.data() + plain_.size()) == 1;
    if (!sealedOk)
        return false;

    text_.assign(salt).append(recordSeparator);
    appendHex(text_, nonce, nonceSize);
    text_ += recordSeparator;
    appendHex(text_, sealed_.data(), sealed_.size());
    appendHexBase64(out, reinterpret_cast<const unsigned char*>(text_.data()), text_.size());
    return true;
}

RecordDecoder::RecordDecoder(const VaultKey& key)
    : context_(EVP_CIPHER_CTX_new())
    , ready_(context_ != nullptr
             && EVP_DecryptInit_ex(context_, EVP_aes_256_gcm(), nullptr, key.bytes.data(), nullptr) == 1)
{
}

RecordDecoder::~RecordDecoder() { EVP_CIPHER_CTX_free(context_); }

RecordFault RecordDecoder::decode(std::string_view record, Pieces& pieces)
{
    pieces.clear();
    if (!ready_)
        return RecordFault::AuthenticationFailed; // no cipher: nothing can be opened
    // OpenSSL takes lengths as int, and this bound keeps the later narrowing of the smaller
    // decoded sizes in range.
    if (record.size() > INT_MAX)
        return RecordFault::NotHex;

    text_.resize(hexBase64Capacity(record.size()));
    std::size_t textSize = 0;
    switch (decodeHexBase64(record, text_.data(), textSize)) {
    case HexBase64Fault::None:
        break;
    case HexBase64Fault::NotHex:
        return RecordFault::NotHex;
    case HexBase64Fault::NotBase64:
        return RecordFault::NotBase64;
    case HexBase64Fault::NotAscii:
        return RecordFault::TextNotAscii;
    }
    const std::string_view text = view(text_.data(), textSize);

    std::string_view parts[3];
    std::size_t count = 0;
    // Parts past the third are counted but not stored, so the array cannot be overrun.
    splitInto(text, recordSeparator, [&](std::string_view part) {
        if (count < 3)
            parts[count] = part;
        ++count;
    });
    if (count < 3)
        return RecordFault::MissingSeparator;
    if (const RecordFault fault = decrypt(parts[1], parts[2]); fault != RecordFault::None)
        return fault;

    if (!allAscii(plain_.data(), plain_.size()))
        return RecordFault::PlainNotAscii;
    const std::string_view plain = view(plain_.data(), plain_.size());
    // The salt comes from the record itself, so a plain "||" inside a piece does not split it. The
    // number of pieces is not checked here; the caller must allow for other than three.
    separator_.assign("||").append(parts[0]).append("||"); // innerSeparator, in a buffer kept for the next record
    pieces.reserve(3);
    splitInto(plain, separator_, [&](std::string_view piece) { pieces.emplace_back(piece); });
    return RecordFault::None;
}

RecordFault RecordDecoder::decrypt(std::string_view nonceHex, std::string_view sealedHex)
{
    unsigned char nonce[nonceSize];
    // The length is checked before decoding, since the nonce goes into a fixed array.
    if (nonceHex.size() != 2 * nonceSize || !decodeHex(nonceHex, nonce))
        return RecordFault::BadNonce;
    sealed_.resize(sealedHex.size() / 2);
    // The size test keeps the subtraction below from wrapping; exactly tagSize bytes stand for an
    // empty plaintext.
    if (!decodeHex(sealedHex, sealed_.data()) || sealed_.size() < tagSize)
        return RecordFault::BadSealedEntry;

    const std::size_t cipherSize = sealed_.size() - tagSize;
    plain_.resize(cipherSize);
    int written = 0;
    int finalWritten = 0;
    // The tag has to be set before the final call, which is the one that compares it.
    const bool opened = EVP_DecryptInit_ex(context_, nullptr, nullptr, nullptr, nonce) == 1
        && EVP_DecryptUpdate(context_, plain_.data(), &written, sealed_.data(), static_cast<int>(cipherSize)) == 1
        && EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_GCM_SET_TAG, tagSize, sealed_.data() + cipherSize) == 1
        && EVP_DecryptFinal_ex(context_, plain_.data() + written, &finalWritten) == 1;
    // EVP_DecryptUpdate has by then written unverified bytes into plain_, so they are wiped.
    if (!opened) {
        // A failed tag check yields no plaintext.
        OPENSSL_cleanse(plain_.data(), plain_.size());
        plain_.clear();
        return RecordFault::AuthenticationFailed;
    }
    return RecordFault::None;
}

// Gives up the reason for a failure; a caller that needs the RecordFault uses RecordDecoder
// directly.
std::optional<Pieces> decodeRecord(const VaultKey& key, std::string_view record)
{
    RecordDecoder decoder(key);
    Pieces pieces;
    if (decoder.decode(record, pieces) != RecordFault::None)
        return std::nullopt;
    return pieces;
}

} // namespace vault
