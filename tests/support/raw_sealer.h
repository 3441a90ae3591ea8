#pragma once
// The vault's files written from their format alone, with OpenSSL and none of the
// vault's own code: a test that checks the vault's readers and writers against
// these does not take their word for what the format is.

#include <array>
#include <string>

namespace raw {

using Key = std::array<unsigned char, 32>;

// SHA-256 of the password bytes followed by the salt bytes.
[[nodiscard]] Key deriveKey(const std::string& password, const std::string& salt);

// A key file: SHA-256 of the key in lower-case hex, an LF, the salt (no final LF).
[[nodiscard]] std::string keyFile(const std::string& password, const std::string& salt);

// One entry record (no LF): the fields joined by "||" + salt + "||", sealed with
// AES-256-GCM under a fresh nonce, wrapped as salt, nonce and sealed text joined by
// the record separator, then Base64 and hex.
[[nodiscard]] std::string sealRecord(const Key& key, const std::string& salt, const std::string& service,
                                     const std::string& login, const std::string& password);

} // namespace raw
