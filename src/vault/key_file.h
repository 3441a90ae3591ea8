#pragma once
// The vault key, derived from the master password, and the key file "Key" that
// holds the key verifier and the master salt.

#include "vault/secure.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vault {

inline constexpr std::string_view Key_File_Name = "Key";

// SHA-256 of the password bytes followed by the salt bytes.
VaultKey Derive_Key(std::string_view password, std::string_view salt);

// SHA-256 of the vault key, as 64 lower-case hexadecimal digits.
std::string Make_Verifier(const VaultKey& key);

// Draws a master salt and replaces the key file in `directory` with the verifier
// of the key derived from `password`, an LF and the salt (no final LF).
std::error_code Create_Key_File(const std::filesystem::path& directory, std::string_view password);

struct MasterCheck {
    enum class Outcome { Match, Mismatch, KeyFileUnreadable };
    Outcome outcome = Outcome::KeyFileUnreadable;
    VaultKey key; // set only on Match
};

// Reads the key file in `directory` and tests `typed` against it.
MasterCheck Check_Master(const std::filesystem::path& directory, std::string_view typed);

} // namespace vault
