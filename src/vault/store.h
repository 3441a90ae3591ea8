#pragma once
// The store file "Passwords": one entry record and an LF per line, in saving order.

#include "vault/record.h"
#include "vault/secure.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace vault {

inline constexpr std::string_view Store_File_Name = "Passwords";

using Entries = std::vector<Pieces, CleansingAllocator<Pieces>>;

// Appends `record` and one LF in a single write, flushed to disk. On failure the
// store is left byte for byte as it was.
std::error_code Append_Record(const std::filesystem::path& directory, std::string_view record);

struct StoreRead {
    enum class Outcome { Ok, Unreadable, Damaged };
    Outcome outcome = Outcome::Unreadable;
    Entries entries; // every record's pieces in file order; empty unless Ok
};

// Reads and decodes every line of the store. Text after the last LF is ignored.
// Any line that does not decode fails the whole read.
StoreRead Read_Records(const std::filesystem::path& directory, const VaultKey& key);

// Creates an empty store with private permissions if it is missing; never changes its content.
std::error_code Ensure_Store(const std::filesystem::path& directory);

// Whether the store exists and holds at least one byte.
bool Store_Has_Content(const std::filesystem::path& directory);

} // namespace vault
