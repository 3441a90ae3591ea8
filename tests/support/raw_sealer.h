#pragma once
// The vault's files written from their format alone, with OpenSSL and none of the
// vault's own code: a test that checks the vault's readers and writers against
// these does not take their word for what the format is. They also make what
// the vault refuses to make, such as a record whose plaintext is not ASCII.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace raw {

using Key = std::array<unsigned char, 32>;
using Nonce = std::array<unsigned char, 12>;

// The record separator, spelt out again rather than taken from the vault.
inline constexpr std::string_view recordSeparator = "||line_for_separation_Base64||";

// SHA-256 of the password bytes followed by the salt bytes.
[[nodiscard]] Key deriveKey(const std::string& password, const std::string& salt);

// A key file: SHA-256 of the key in lower-case hex, an LF, the salt (no final LF).
[[nodiscard]] std::string keyFile(const std::string& password, const std::string& salt);

// The entry plaintext of three fields: each pair joined by "||" + salt + "||".
[[nodiscard]] std::string plaintext(std::string_view salt, std::string_view service, std::string_view login,
                                    std::string_view password);

// The entry plaintext of any number of pieces, joined the same way: the vault
// never writes one of more or fewer than three, but a reader meets them.
[[nodiscard]] std::string plaintext(std::string_view salt, const std::vector<std::string_view>& pieces);

// One entry record (no LF) of three fields, sealed under a fresh nonce.
[[nodiscard]] std::string sealRecord(const Key& key, const std::string& salt, const std::string& service,
                                     const std::string& login, const std::string& password);

// The entry record (no LF) that seals `plaintext`, byte for byte as given, with
// AES-256-GCM under `key` and `nonce` and empty associated data, and carries
// `salt` as its record-salt piece.
[[nodiscard]] std::string sealPlaintext(const Key& key, const Nonce& nonce, std::string_view salt,
                                        std::string_view plaintext);

// The pieces of the entry record `record` opened with OpenSSL under `key`: hex,
// then strict Base64, then the salt, nonce and sealed entry, opened with
// AES-256-GCM and split at "||" + salt + "||"; nothing when it does not open.
[[nodiscard]] std::optional<std::vector<std::string>> openRecord(const Key& key, std::string_view record);

// The entry record that wraps a record text: its bytes in standard Base64, and
// the bytes of that in lower-case hexadecimal.
[[nodiscard]] std::string entryRecord(std::string_view recordText);

// Whether `keyFile` (verifier, LF, salt) is the key file of `password`.
[[nodiscard]] bool keyFileOpensWith(const std::string& keyFile, const std::string& password);

// The key that `password` derives with the salt of `keyFile`.
[[nodiscard]] Key keyOf(const std::string& keyFile, const std::string& password);

} // namespace raw
