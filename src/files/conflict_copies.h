#pragma once
// The copies of a file that a sync tool keeps beside it when two machines changed
// the file before they synced, found by the names the tools give them.

#include "files/directory.h"

#include <sys/types.h>

#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace vault {

// Whether `name` is a conflict copy of the file `original`, named exactly as one of
// these tools names it (for "NAME.EXT" the tools put the mark between NAME and
// ".EXT", so a copy of "Passwords.removed" is never one of "Passwords"):
//   Syncthing:          ORIGINAL.sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX
//                       (XXXXXXX: the short ID of a device, capitals and digits)
//   Nextcloud, ownCloud: ORIGINAL (conflicted copy YYYY-MM-DD HHMMSS)
//                       (Nextcloud may put a user name, without brackets, and a
//                       space before the date)
//   Dropbox:            ORIGINAL (NAME's conflicted copy YYYY-MM-DD)
//                       and the same followed by " (N)"; NAME is any text.
[[nodiscard]] bool isConflictCopyName(std::string_view name, std::string_view original);

// No store comes near this size: an entry of usual lengths takes some 1,200
// bytes, so this is more than 800,000 entries, eight times the largest store the
// benchmarks try. A larger file named like a copy is skipped unread: reading one
// of gigabytes only costs time and memory.
inline constexpr off_t maxStoreCopySize = off_t{1} << 30;

struct ConflictCopies {
    std::error_code error;          // the directory could not be listed
    std::vector<std::string> files; // the copies that are files (or links to one), in name order
    // Names of copies that are something else (a directory, a FIFO, a link to
    // nowhere) or larger than maxStoreCopySize (Error::CopyTooLarge), in name
    // order, each with why it is no file to read.
    std::vector<std::pair<std::string, std::error_code>> skipped;
};

// The conflict copies of `original` in `directory`.
[[nodiscard]] ConflictCopies findConflictCopies(const Directory& directory, std::string_view original);

} // namespace vault
