#pragma once
// Changing or removing one line of the store by a crash-safe replace, as the
// write policy in file_io.h says: a cut at any byte leaves either the old store or
// the new one whole, and the earlier store is kept as a backup copy.

#include "vault/directory.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vault {

struct StoreReplace {
    std::error_code error;
    std::string backup; // the name the earlier store is kept under, on success
};

// Rewrites the store with its line `number` (from 1) replaced by `record` and an
// LF, or left out when `record` is nothing; every other byte stays as it was, in
// its order. The earlier store is kept as "Passwords.backup-YYYYMMDD-HHMMSS"
// (see replaceKeepingBackup). On failure the store is unchanged and no backup is left.
// A store with fewer lines fails with std::errc::invalid_argument. The caller
// holds the directory lock, so that no one appends meanwhile.
[[nodiscard]] StoreReplace replaceStoreLine(const Directory& directory, std::size_t number,
                                            std::optional<std::string_view> record);

// Rewrites the store with `record` and an LF as its line `number` (from 1), the
// lines from there on moving down one; number one past the last line puts it at
// the end, before any bytes after the last LF. As replaceStoreLine otherwise.
[[nodiscard]] StoreReplace insertStoreLine(const Directory& directory, std::size_t number, std::string_view record);

} // namespace vault
