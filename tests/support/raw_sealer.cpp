#include "support/raw_sealer.h"

#include "support/test_text.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <memory>
#include <stdexcept>
#include <vector>

RawKey derivedKey(std::string_view password, std::string_view salt)
{
    const std::string joined = std::string(password) + std::string(salt);
    RawKey key{};
    SHA256(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), key.data());
    return key;
}

std::string keyFileText(std::string_view password, std::string_view salt)
{
    const RawKey key = derivedKey(password, salt);
    unsigned char verifier[SHA256_DIGEST_LENGTH];
    SHA256(key.data(), key.size(), verifier);
    return hexOf({reinterpret_cast<const char*>(verifier), sizeof verifier}) + "\n" + std::string(salt);
}

std::string entryPlaintext(std::string_view salt, std::string_view service, std::string_view login,
                           std::string_view password)
{
    const std::string separator = "||" + std::string(salt) + "||";
    return std::string(service) + separator + std::string(login) + separator + std::string(password);
}

std::string sealedRecord(const RawKey& key, const RawNonce& nonce, std::string_view salt, std::string_view plaintext)
{
    constexpr int tagSize = 16;
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                   EVP_CIPHER_CTX_free);
    std::vector<unsigned char> sealed(plaintext.size() + tagSize);
    int written = 0;
    int finalWritten = 0;
    const bool ok = context
        && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) == 1
        && EVP_EncryptUpdate(context.get(), sealed.data(), &written,
                             reinterpret_cast<const unsigned char*>(plaintext.data()), int(plaintext.size()))
            == 1
        && EVP_EncryptFinal_ex(context.get(), sealed.data() + written, &finalWritten) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, sealed.data() + plaintext.size()) == 1;
    // A test cannot go on without its record: a failing cipher is the test's fault, said loudly.
    if (!ok)
        throw std::runtime_error("AES-256-GCM sealing failed");

    const std::string_view nonceBytes(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    const std::string_view sealedBytes(reinterpret_cast<const char*>(sealed.data()), sealed.size());
    const std::string text = std::string(salt) + std::string(rawRecordSeparator) + hexOf(nonceBytes)
        + std::string(rawRecordSeparator) + hexOf(sealedBytes);
    return entryRecord(text);
}

std::string entryRecord(std::string_view recordText)
{
    // EVP_EncodeBlock writes 4 characters per started 3 bytes, and a terminating NUL.
    std::string base64(4 * ((recordText.size() + 2) / 3) + 1, '\0');
    const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                     reinterpret_cast<const unsigned char*>(recordText.data()), int(recordText.size()));
    base64.resize(std::size_t(size));
    return hexOf(base64);
}
