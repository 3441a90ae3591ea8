#pragma once
// Backups: the old bytes of a file copied to a new private file
// "<name>.backup-YYYYMMDD-HHMMSS" beside it before anything replaces it.

#include "files/directory.h"

#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vault {

// What a replace that keeps a backup did beside the content.
struct KeptReplace {
    std::string backup;     // the backup's name, empty when the name held nothing
    bool groupLost = false; // the file's group could not be kept
};

// As replaceFile (file_replace.h), with the content written to the temporary's
// descriptor by `write` (for content too large to gather in memory first), keeping
// what `name` holds now as a backup (keepBackups) just before the rename, when it
// holds anything. On failure nothing is left: no backup, no temporary, the file unchanged.
[[nodiscard]] std::error_code replaceKeepingBackup(const Directory& directory, const std::string& name, unsigned mode,
                                                   const std::function<std::error_code(int fd)>& write,
                                                   KeptReplace& kept);

// Copies what each of `names` holds now (following links) into a new private file
// "<name>.backup-YYYYMMDD-HHMMSS" beside it, all under one time stamp, with
// "-2", "-3", ... added until that stamp is free for every name, so that an
// earlier backup is never overwritten. Each copy keeps its file's owner and is
// synced. On failure none of them is left. Fills `backupNames` in the same order.
[[nodiscard]] std::error_code keepBackups(const Directory& directory, std::span<const std::string> names,
                                          std::vector<std::string>& backupNames);
// "<fileName>.backup-": how the names of `fileName`'s backups start.
[[nodiscard]] std::string backupPrefix(std::string_view fileName);

// A backup's name read back: the time stamp keepBackups gave it and its spare number.
struct BackupStamp {
    std::string time; // "YYYYMMDD-HHMMSS", local time
    int spare = 1;    // from "-2", "-3", ... after the time; 1 without one
    auto operator<=>(const BackupStamp&) const = default;
    // The local time it names, in seconds since 1970.
    [[nodiscard]] std::time_t seconds() const;
};

// The stamp of `name` when it is a name keepBackups gives a backup of `fileName`;
// nothing for any other name, so that no other file is taken for a backup.
[[nodiscard]] std::optional<BackupStamp> backupStampOf(std::string_view name, std::string_view fileName);

// Removes backups that would only mislead (the files they copy stay as they were),
// and syncs the directory.
void removeBackups(const Directory& directory, std::span<const std::string> backups);

} // namespace vault
