/*
 * Builds and opens key files and store records with direct OpenSSL calls. A record passes through
 * plaintext(), which joins the pieces with a separator made from the salt, then sealPlaintext(),
 * which encrypts them with AES-256-GCM, and entryRecord(), which encodes the result as base64 and
 * that as hex; openRecord() goes the same way back. A key file depends on nothing but password and
 * salt, so keyFileOpensWith() can check one by building it again. Sealing throws when OpenSSL
 * fails, while opening returns nothing.
 */
#include "support/raw_sealer.h"

#include "files/hex.h"
#include "support/reference_codec.h"
#include "support/test_text.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace raw {

namespace {

Key sha256(std::string_view bytes)
{
    Key digest{};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

std::string_view bytesOf(const unsigned char* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A test cannot go on without its record: a failing OpenSSL call is said loudly.
void require(bool done)
{
    if (!done)
        throw std::runtime_error("OpenSSL failed while sealing a test record");
}

// `text` cut at every occurrence of `separator`, from the left.
std::vector<std::string> splitAt(std::string_view text, std::string_view separator)
{
    std::vector<std::string> parts;
    // A text with two separators gives three parts, some perhaps empty, and an empty text gives
    // one empty part. The separator must not be empty, or the start would never advance.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + separator.size();
    }
}

} // namespace

Key deriveKey(const std::string& password, const std::string& salt) { return sha256(password + salt); }

std::string keyFile(const std::string& password, const std::string& salt)
{
    const Key key = deriveKey(password, salt);
    // The file holds the hash of the key and not the key itself: 64 hex digits, an LF, then the
    // salt with no LF after it.
    const Key verifier = sha256(bytesOf(key.data(), key.size()));
    return hexOf(bytesOf(verifier.data(), verifier.size())) + "\n" + salt;
}

std::string plaintext(std::string_view salt, std::string_view service, std::string_view login,
                      std::string_view password)
{
    return plaintext(salt, {service, login, password});
}

std::string plaintext(std::string_view salt, const std::vector<std::string_view>& pieces)
{
    // With the salt "s1", the pieces "a" and "b" become "a||s1||b". A single piece gets no
    // separator.
    const std::string separator = "||" + std::string(salt) + "||";
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        text.append(i > 0 ? separator : "").append(pieces[i]);
    return text;
}

std::string sealRecord(const Key& key, const std::string& salt, const std::string& service, const std::string& login,
                       const std::string& password)
{
    // GCM must not see the same nonce twice under one key, so each record draws a new one. A test
    // that needs a repeatable record passes its own nonce to sealPlaintext().
    Nonce nonce{};
    require(RAND_bytes(nonce.data(), int(nonce.size())) == 1);
    return sealPlaintext(key, nonce, salt, plaintext(salt, service, login, password));
}

std::string sealPlaintext(const Key& key, const Nonce& nonce, std::string_view salt, std::string_view plaintext)
{
    constexpr int tagSize = 16;
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                   EVP_CIPHER_CTX_free);
    // GCM's ciphertext is as long as its plaintext and the tag follows it: 5 bytes of text make 21
    // sealed bytes, or 42 hex digits.
    std::vector<unsigned char> sealed(plaintext.size() + tagSize);
    int written = 0;
    int finalWritten = 0;
    // The chain runs in order and stops at the first failure; the tag exists only after the final
    // call. No nonce length is set, so GCM's default of 12 bytes applies.
    require(context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) == 1
            && EVP_EncryptUpdate(context.get(), sealed.data(), &written,
                                 reinterpret_cast<const unsigned char*>(plaintext.data()), int(plaintext.size()))
                == 1
            && EVP_EncryptFinal_ex(context.get(), sealed.data() + written, &finalWritten) == 1
            && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, sealed.data() + plaintext.size())
                == 1);
    const std::string text = std::string(salt) + std::string(recordSeparator)
        + hexOf(bytesOf(nonce.data(), nonce.size())) + std::string(recordSeparator)
        + hexOf(bytesOf(sealed.data(), sealed.size()));
    return entryRecord(text);
}

std::optional<std::vector<std::string>> openRecord(const Key& key, std::string_view record)
{
    std::string text;
    if (reference::decodeHexBase64(record, text) != vault::HexBase64Fault::None)
        return std::nullopt;
    const std::vector<std::string> parts = splitAt(text, recordSeparator);
    constexpr std::size_t tagSize = 16;
    Nonce nonce{};
    // Sized ahead of the checks because decodeHex() writes straight into it; with fewer than three
    // parts it stays empty and parts[2] is not touched.
    std::vector<unsigned char> sealed(parts.size() < 3 ? 0 : parts[2].size() / 2);
    // The count is tested before any part is indexed, and the nonce's length before it is decoded
    // into its fixed array. A sealed part of exactly 16 bytes is a tag over an empty plaintext.
    if (parts.size() < 3 || parts[1].size() != 2 * nonce.size() || !reference::decodeHex(parts[1], nonce.data())
        || !reference::decodeHex(parts[2], sealed.data()) || sealed.size() < tagSize)
        return std::nullopt;
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                   EVP_CIPHER_CTX_free);
    const int cipherSize = int(sealed.size() - tagSize);
    std::string plain(std::size_t(cipherSize), '\0');
    int written = 0;
    int finalWritten = 0;
    // The tag must be set before the final call, which succeeds only if it matches. A wrong key or
    // a changed byte fails there, and the bytes already decrypted are dropped.
    const bool opened = context
        && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) == 1
        && EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written, sealed.data(),
                             cipherSize) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, sealed.data() + cipherSize) == 1
        && EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &finalWritten) == 1;
    if (!opened)
        return std::nullopt;
    // The separator comes from the record's own salt. The number of pieces is left for the caller
    // to check.
    return splitAt(plain, "||" + parts[0] + "||");
}

std::string entryRecord(std::string_view recordText)
{
    // EVP_EncodeBlock writes 4 characters per started 3 bytes, and a terminating NUL.
    std::string base64(4 * ((recordText.size() + 2) / 3) + 1, '\0');
    const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                     reinterpret_cast<const unsigned char*>(recordText.data()), int(recordText.size()));
    // The returned size leaves out the NUL: 4 input bytes reserve 9 characters and return 8, which
    // become 16 hex digits.
    base64.resize(std::size_t(size));
    return hexOf(base64);
}

bool keyFileOpensWith(const std::string& keyFile, const std::string& password)
{
    const std::size_t lf = keyFile.find('\n');
    // Everything after the first LF is salt, further LFs included, and the match is byte for byte.
    // The parameter hides the function of the same name, hence the raw:: prefix.
    return lf != std::string::npos && keyFile == raw::keyFile(password, keyFile.substr(lf + 1));
}

Key keyOf(const std::string& keyFile, const std::string& password)
{
    // Without an LF, npos + 1 wraps to 0 and the whole text serves as salt, so opensAny() can call
    // this before it has checked the file.
    return deriveKey(password, keyFile.substr(keyFile.find('\n') + 1));
}

} // namespace raw
