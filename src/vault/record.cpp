#include "vault/record.h"

#include "vault/charset.h"
#include "vault/codec.h"

#include <openssl/rand.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vault {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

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

// The length of the entry record that seals a plaintext of `plainSize` bytes.
std::size_t sealedSize(std::size_t saltSize, std::size_t plainSize)
{
    const std::size_t textSize = saltSize + 2 * recordSeparator.size() + 2 * nonceSize + 2 * (plainSize + tagSize);
    const std::size_t base64Size = 4 * ((textSize + 2) / 3);
    return 2 * base64Size;
}

} // namespace

std::string innerSeparator(std::string_view salt)
{
    std::string line = "||";
    line += salt;
    line += "||";
    return line;
}

std::size_t recordSize(std::size_t saltSize, std::size_t serviceSize, std::size_t loginSize,
                        std::size_t passwordSize)
{
    const std::size_t separatorSize = saltSize + 4; // innerSeparator: "||" salt "||"
    return sealedSize(saltSize, serviceSize + loginSize + passwordSize + 2 * separatorSize);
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
    const std::string separator = innerSeparator(salt);
    std::size_t plainSize = pieces.empty() ? 0 : (pieces.size() - 1) * separator.size();
    bool ascii = isAscii(salt);
    for (const std::string_view piece : pieces) {
        plainSize += piece.size();
        ascii = ascii && isAscii(piece);
    }
    if (!ascii || sealedSize(salt.size(), plainSize) > maxRecordSize)
        return std::nullopt;
    SecureBytes plain;
    plain.reserve(plainSize);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            plain.insert(plain.end(), separator.begin(), separator.end());
        plain.insert(plain.end(), pieces[i].begin(), pieces[i].end());
    }

    unsigned char nonce[nonceSize];
    if (RAND_bytes(nonce, sizeof nonce) != 1)
        return std::nullopt;

    std::vector<unsigned char> sealed(plain.size() + tagSize);
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    int finalWritten = 0;
    const bool sealedOk = context
        && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) == 1
        && EVP_EncryptUpdate(context.get(), sealed.data(), &written, plain.data(), static_cast<int>(plain.size())) == 1
        && EVP_EncryptFinal_ex(context.get(), sealed.data() + written, &finalWritten) == 1
        && static_cast<std::size_t>(written + finalWritten) == plain.size()
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, sealed.data() + plain.size()) == 1;
    if (!sealedOk)
        return std::nullopt;

    std::string text(salt);
    text += recordSeparator;
    appendHex(text, nonce, sizeof nonce);
    text += recordSeparator;
    appendHex(text, sealed.data(), sealed.size());

    const std::string base64 = encodeBase64(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    std::string record;
    record.reserve(2 * base64.size());
    appendHex(record, reinterpret_cast<const unsigned char*>(base64.data()), base64.size());
    return record;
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
    separator_.assign("||").append(parts[0]).append("||"); // innerSeparator, in a buffer kept for the next record
    pieces.reserve(3);
    splitInto(plain, separator_, [&](std::string_view piece) { pieces.emplace_back(piece); });
    return RecordFault::None;
}

RecordFault RecordDecoder::decrypt(std::string_view nonceHex, std::string_view sealedHex)
{
    unsigned char nonce[nonceSize];
    if (nonceHex.size() != 2 * nonceSize || !decodeHex(nonceHex, nonce))
        return RecordFault::BadNonce;
    sealed_.resize(sealedHex.size() / 2);
    if (!decodeHex(sealedHex, sealed_.data()) || sealed_.size() < tagSize)
        return RecordFault::BadSealedEntry;

    const std::size_t cipherSize = sealed_.size() - tagSize;
    plain_.resize(cipherSize);
    int written = 0;
    int finalWritten = 0;
    const bool opened = EVP_DecryptInit_ex(context_, nullptr, nullptr, nullptr, nonce) == 1
        && EVP_DecryptUpdate(context_, plain_.data(), &written, sealed_.data(), static_cast<int>(cipherSize)) == 1
        && EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_GCM_SET_TAG, tagSize, sealed_.data() + cipherSize) == 1
        && EVP_DecryptFinal_ex(context_, plain_.data() + written, &finalWritten) == 1;
    if (!opened) {
        // A failed tag check yields no plaintext.
        OPENSSL_cleanse(plain_.data(), plain_.size());
        plain_.clear();
        return RecordFault::AuthenticationFailed;
    }
    return RecordFault::None;
}

std::optional<Pieces> decodeRecord(const VaultKey& key, std::string_view record)
{
    RecordDecoder decoder(key);
    Pieces pieces;
    if (decoder.decode(record, pieces) != RecordFault::None)
        return std::nullopt;
    return pieces;
}

} // namespace vault
