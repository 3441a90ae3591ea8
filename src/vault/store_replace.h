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
    // Why the old lines could not be added to the list of removals (removals.h),
    // though the store was replaced: a merge may then bring them back.
    std::error_code removalError;
};

// When a replace adds its old lines to the list of removals: at once, or later,
// by its caller (keepRemoved in entry_edit.h, say), once the removal can
// no longer be taken back; a line put back meanwhile must not be in the list,
// or the next merge would take it out again.
enum class RemovalRecord { Now, ByCaller };

// A line of the store to change: its number (from 1), and its new record, or
// nothing to take it out.
struct LineChange {
    std::size_t number = 0;
    std::optional<std::string> record;
};

// Rewrites the store with each line `changes` names (in ascending order) replaced
// by its record and an LF, or left out, and `appended` records after its last
// line; every other byte stays as it was, in its order. The earlier store is kept
// as "Passwords.backup-YYYYMMDD-HHMMSS" (see replaceKeepingBackup), and every old
// line changed or left out is added to the list of removals, so that no merge
// brings it back. On failure the store is unchanged and no backup is left. A
// store with fewer lines fails with std::errc::invalid_argument. The caller holds
// the directory lock, so that no one appends meanwhile.
[[nodiscard]] StoreReplace replaceStoreLines(const Directory& directory, const std::vector<LineChange>& changes,
                                             const std::vector<std::string>& appended,
                                             RemovalRecord listing = RemovalRecord::Now);

// Rewrites the store with `record` and an LF as its line `number` (from 1), the
// lines from there on moving down one; number one past the last line puts it at
// the end, before any bytes after the last LF. A backup is kept as for
// replaceStoreLines; nothing is removed, so nothing is added to the list of removals.
[[nodiscard]] StoreReplace insertStoreLine(const Directory& directory, std::size_t number, std::string_view record);

} // namespace vault
