#pragma once
// Changing or removing lines of the store by a crash-safe replace, as the write
// policy in files/write_policy.h says: a cut at any byte leaves either the old
// store or the new one whole, and the earlier store is kept as a backup copy.

#include "files/directory.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vault {

struct StoreReplace {
    std::error_code error;
    std::string backup; // the name the earlier store is kept under, on success
    bool groupLost = false; // the store's group could not be kept (files/write_policy.h)
};

// A line of the store to change: its number (from 1), and its new record, or
// nothing to take it out; a line taken out because it was replaced elsewhere (a
// merge's) names the line that replaced it, by its removalOf.
struct LineChange {
    std::size_t number = 0;
    std::optional<std::string> record;
    std::string replacedElsewhereBy;
};

// Rewrites the store with each line `changes` names (in ascending order) replaced
// by its record and an LF, or left out, and `appended` records after its last
// line; every other byte stays as it was, in its order. The earlier store is kept
// as "Passwords.backup-YYYYMMDD-HHMMSS" (see replaceKeepingBackup; the newest
// ten such are kept: backup_pruning.h), and every old line changed or left out
// goes into the bin (bin.h) first, as «изменена» or «удалена», so that no merge
// brings it back and restore can. On failure the store is unchanged, no backup
// is left and the bin takes no line off the list. A store with fewer lines fails
// with std::errc::invalid_argument. The caller holds the directory lock, so
// that no one appends meanwhile.
[[nodiscard]] StoreReplace replaceStoreLines(const Directory& directory, const std::vector<LineChange>& changes,
                                             const std::vector<std::string>& appended);

// Rewrites the store with `record` and an LF as its line `number` (from 1), the
// lines from there on moving down one; number one past the last line puts it at
// the end, before any bytes after the last LF. A backup is kept as for
// replaceStoreLines; nothing is removed, so nothing goes into the bin.
[[nodiscard]] StoreReplace insertStoreLine(const Directory& directory, std::size_t number, std::string_view record);

} // namespace vault
