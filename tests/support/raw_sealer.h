#pragma once
// Entry records made straight with OpenSSL, apart from the vault's encoder: for
// records the encoder refuses to make (a plaintext that is not ASCII) and for
// stores written as another implementation would write them.

#include <array>
#include <string>
#include <string_view>

using RawKey = std::array<unsigned char, 32>;
using RawNonce = std::array<unsigned char, 12>;

// The record separator, spelt out again rather than taken from the vault.
inline constexpr std::string_view rawRecordSeparator = "||line_for_separation_Base64||";

// The vault key of a master password and a master salt: SHA-256 of their bytes.
RawKey derivedKey(std::string_view password, std::string_view salt);
// The key file's text for a master password and a master salt: the verifier
// (SHA-256 of the key, lower-case hex), a line feed, the salt; no final line feed.
std::string keyFileText(std::string_view password, std::string_view salt);

// The entry plaintext of three fields: each pair joined by "||" + salt + "||".
std::string entryPlaintext(std::string_view salt, std::string_view service, std::string_view login,
                           std::string_view password);

// The entry record (no LF) that seals `plaintext`, byte for byte as given, with
// AES-256-GCM under `key` and `nonce` and empty associated data, and carries
// `salt` as its record-salt piece.
std::string sealedRecord(const RawKey& key, const RawNonce& nonce, std::string_view salt, std::string_view plaintext);

// The entry record that wraps a record text: its bytes in standard Base64, and
// the bytes of that in lower-case hexadecimal.
std::string entryRecord(std::string_view recordText);
