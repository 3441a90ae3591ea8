#pragma once
// The vault key, derived from the master password, and the key file "Key" that
// holds the key verifier and the master salt.

#include "files/directory.h"
#include "files/secure.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vault {

inline constexpr std::string_view keyFileName = "Key";
// A key file is 105 to 165 bytes; anything near this size is not one.
inline constexpr std::size_t maxKeyFileSize = 64 * 1024;

// SHA-256 of the password bytes followed by the salt bytes. One hash and no work
// factor, which makes guessing cheap for whoever holds the key file: the file
// format fixes it, and every existing key file depends on it (see the README).
[[nodiscard]] VaultKey deriveKey(std::string_view password, std::string_view salt);

// SHA-256 of the vault key, as 64 lower-case hexadecimal digits.
[[nodiscard]] std::string makeVerifier(const VaultKey& key);

struct KeyFileWrite {
    std::error_code error;
    // The name the earlier key file is kept under, when there was one: entries
    // sealed under it can only be opened with it.
    std::optional<std::string> backup;
};

// Draws a master salt and replaces the key file in `directory` with the verifier
// of the key derived from `password`, an LF and the salt (no final LF). An
// earlier key file is kept as a backup first; if that fails, nothing changes.
[[nodiscard]] KeyFileWrite createKeyFile(const Directory& directory, std::string_view password);

struct MasterCheck {
    enum class Outcome { Match, Mismatch, KeyFileUnreadable };
    Outcome outcome = Outcome::KeyFileUnreadable;
    std::optional<VaultKey> key; // only on Match
    std::error_code error; // why, on KeyFileUnreadable
};

// Reads the key file in `directory` and tests `typed` against it.
[[nodiscard]] MasterCheck checkMaster(const Directory& directory, std::string_view typed);

// The two lines of a key file, as views into its content.
struct KeyFileLines {
    std::string_view verifier; // up to the first LF
    std::string_view salt;     // from there up to the next LF or the end
};

// Splits the content of a key file; nothing when it has no LF.
[[nodiscard]] std::optional<KeyFileLines> parseKeyFile(std::string_view content);

// The content createKeyFile writes: the verifier, an LF and the salt.
[[nodiscard]] std::string keyFileContent(std::string_view verifier, std::string_view salt);

// checkMaster on the content of a key file held in memory.
[[nodiscard]] MasterCheck checkKeyFileContent(std::string_view content, std::string_view typed);

} // namespace vault
