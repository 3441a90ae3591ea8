#include "support/raw_sealer.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace raw {

namespace {

std::string hex(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i)
        out.append({digits[bytes[i] >> 4], digits[bytes[i] & 15]});
    return out;
}

std::string hex(const std::string& bytes) { return hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()); }

Key sha256(const std::string& bytes)
{
    Key digest {};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

void require(bool done)
{
    if (!done)
        throw std::runtime_error("OpenSSL failed while sealing a test record");
}

} // namespace

Key deriveKey(const std::string& password, const std::string& salt) { return sha256(password + salt); }

std::string keyFile(const std::string& password, const std::string& salt)
{
    const Key key = deriveKey(password, salt);
    const Key verifier = sha256({reinterpret_cast<const char*>(key.data()), key.size()});
    return hex(verifier.data(), verifier.size()) + "\n" + salt;
}

std::string sealRecord(const Key& key, const std::string& salt, const std::string& service, const std::string& login,
                       const std::string& password)
{
    const std::string separator = "||" + salt + "||";
    const std::string plain = service + separator + login + separator + password;
    unsigned char nonce[12];
    require(RAND_bytes(nonce, sizeof nonce) == 1);
    std::vector<unsigned char> sealed(plain.size() + 16);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    int finished = 0;
    require(context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1
            && EVP_EncryptUpdate(context.get(), sealed.data(), &written, reinterpret_cast<const unsigned char*>(plain.data()),
                                 static_cast<int>(plain.size())) == 1
            && EVP_EncryptFinal_ex(context.get(), sealed.data() + written, &finished) == 1
            && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + plain.size()) == 1);
    const std::string recordSeparator = "||line_for_separation_Base64||";
    const std::string text = salt + recordSeparator + hex(nonce, sizeof nonce) + recordSeparator + hex(sealed.data(), sealed.size());
    std::string base64(4 * ((text.size() + 2) / 3) + 1, '\0');
    const int encoded = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    base64.resize(static_cast<std::size_t>(encoded));
    return hex(base64);
}

} // namespace raw
