#pragma once
// The copies of a file that a sync tool keeps beside it when two machines changed
// the file before they synced, found by the names the tools give them.

#include "vault/directory.h"

#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace housekeeping {

// Whether `name` is a conflict copy of the file `original` (one without an
// extension, as the store is), named exactly as one of these tools names it:
//   Syncthing:          ORIGINAL.sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX
//                       (XXXXXXX: the short ID of a device, capitals and digits)
//   Nextcloud, ownCloud: ORIGINAL (conflicted copy YYYY-MM-DD HHMMSS)
//                       (Nextcloud may put a user name, without brackets, and a
//                       space before the date)
//   Dropbox:            ORIGINAL (NAME's conflicted copy YYYY-MM-DD)
//                       and the same followed by " (N)"; NAME is any text.
[[nodiscard]] bool isConflictCopyName(std::string_view name, std::string_view original);

struct ConflictCopies {
    std::error_code error;          // the directory could not be listed
    std::vector<std::string> files; // the copies that are files (or links to one), in name order
    // Names of copies that are something else (a directory, a FIFO, a link to
    // nowhere), in name order, each with why it is no file to read.
    std::vector<std::pair<std::string, std::error_code>> skipped;
};

// The conflict copies of `original` in `directory`.
[[nodiscard]] ConflictCopies findConflictCopies(const vault::Directory& directory, std::string_view original);

} // namespace housekeeping
