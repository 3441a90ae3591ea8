/*
 * Turns a master password and a salt into the vault key, and writes and tests the key file by
 * which a typed password is recognised. Writing draws a fresh salt, derives the key, hashes that
 * key again into the verifier and hands both lines to a replace that keeps a backup. Testing
 * splits the stored text, runs the typed password and the stored salt through the same two hashes
 * and compares the verifiers. Both paths must keep sharing deriveKey and makeVerifier, or written
 * key files stop opening.
 */
#include "vault/key_file.h"

#include "files/errors.h"
#include "files/hex.h"
#include "files/write_policy.h"
#include "vault/charset.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>

namespace vault {

namespace {

// The two pieces are hashed as one message with nothing between them: "ab" and "c" give the digest
// of "abc". A separator added here would change every derived key.
void sha256(std::string_view first, std::string_view second, unsigned char (&digest)[32])
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The chain stops at the first failure, so a null context never reaches the calls after it.
    const bool ok = context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1
        && EVP_DigestUpdate(context, first.data(), first.size()) == 1
        && EVP_DigestUpdate(context, second.data(), second.size()) == 1
        && EVP_DigestFinal_ex(context, digest, nullptr) == 1;
    EVP_MD_CTX_free(context);
    // SHA-256 fails only when memory runs out; going on with a wrong key would be worse.
    if (!ok)
        std::abort();
}

} // namespace

VaultKey deriveKey(std::string_view password, std::string_view salt)
{
    VaultKey key;
    unsigned char digest[32];
    sha256(password, salt, digest);
    std::copy(std::begin(digest), std::end(digest), key.bytes.begin());
    // The digest is the key itself; a plain memset before the return could be optimised away.
    OPENSSL_cleanse(digest, sizeof digest);
    return key;
}

std::string makeVerifier(const VaultKey& key)
{
    unsigned char digest[32];
    // The empty second piece adds nothing, so the key bytes alone are hashed.
    sha256({reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size()}, {}, digest);
    std::string verifier;
    appendHex(verifier, digest, sizeof digest);
    return verifier;
}

KeyFileWrite createKeyFile(const Directory& directory, std::string_view password)
{
    const std::string salt = makeSalt();
    const VaultKey key = deriveKey(password, salt);
    const std::string content = keyFileContent(makeVerifier(key), salt);
    KeyFileWrite result;
    KeptReplace kept;
    result.error = replaceKeepingBackup(directory, std::string(keyFileName), privateFileMode,
                                        [&content](int fd) { return writeAll(fd, content); }, kept);
    if (!result.error && !kept.backup.empty())
        result.backup = kept.backup;
    return result;
}

MasterCheck checkMaster(const Directory& directory, std::string_view typed)
{
    MasterCheck result;
    std::string content;
    // On failure the outcome keeps its default, KeyFileUnreadable.
    if ((result.error = readRegularFile(directory, std::string(keyFileName), maxKeyFileSize, content)))
        return result;
    return checkKeyFileContent(content, typed);
}

std::optional<KeyFileLines> parseKeyFile(std::string_view content)
{
    const std::size_t firstLf = content.find('\n');
    if (firstLf == std::string_view::npos)
        return std::nullopt;
    const std::string_view salt = content.substr(firstLf + 1);
    // Without a second LF, find gives npos and substr takes the rest: "ab\ncd" and "ab\ncd\n" both
    // give "ab" and "cd".
    return KeyFileLines{content.substr(0, firstLf), salt.substr(0, salt.find('\n'))};
}

std::string keyFileContent(std::string_view verifier, std::string_view salt)
{
    std::string content(verifier);
    content += '\n';
    content += salt;
    return content;
}

MasterCheck checkKeyFileContent(std::string_view content, std::string_view typed)
{
    MasterCheck result;
    const auto lines = parseKeyFile(content);
    if (!lines) {
        result.error = Error::NotKeyFile;
        return result;
    }
    VaultKey key = deriveKey(typed, lines->salt);
    const std::string verifier = makeVerifier(key);
    // Constant time: how long a comparison takes must not tell a guesser how many
    // leading characters of the stored verifier a guess got right.
    const bool equal = verifier.size() == lines->verifier.size()
        && CRYPTO_memcmp(verifier.data(), lines->verifier.data(), verifier.size()) == 0;
    // A stored verifier of another length is a Mismatch too; only content without an LF counts as
    // unreadable here.
    result.outcome = equal ? MasterCheck::Outcome::Match : MasterCheck::Outcome::Mismatch;
    if (equal)
        result.key = key;
    return result;
}

} // namespace vault
