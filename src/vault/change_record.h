#pragma once
// The record of a change of the master password, and the recovery that finishes
// a change cut short. A change replaces three files, Key, Passwords and its bin
// (bin.h), and no rename replaces them at once; the record makes them change as one.
//
// The protocol (changeMasterPassword in master_change.h writes it):
// 1. The new Key and the new Passwords go to temporaries beside the files the two
//    names lead to (files/write_policy.h), are synced, and are read back from
//    there with the new password: every entry must equal the one read with the
//    old password.
// 2. The old pair is copied to backups under one time stamp, synced. (The old
//    bin is not: its lines under the old key are what the change ends.)
// 2a. The bin, held under its own lock (made empty when it is not there), goes
//    sealed anew to a temporary beside it (bin_reseal.h), synced, read back.
// 3. The record "master_change" is written whole (a temporary, a rename, the
//    directory synced). It names the two temporaries by their suffixes and the
//    two backups; where Key or Passwords is a link, the recovery finds the
//    temporary again beside the link's target (locateFile), so no path is kept.
//    It marks (identity.h) the old Key, Passwords and bin and their temporaries.
// 4. The key's temporary is renamed over its file, its directory synced; then the
//    store's; then the bin's.
// 5. The record is removed, the directory synced.
// Before the record exists, Key, Passwords and the bin are untouched: a cut there leaves
// the old pair whole (and its backups), and the program's next start, or the
// next companion command that writes, removes the stale temporaries. From the
// moment the record exists, the change only goes forward:
// whoever opens the directory next (the program's start, every companion command
// that reads the files) first takes the directory lock and calls
// finishMasterChange, which renames each temporary the record names that is still
// there and then removes the record. So the old pair is whole before the record
// and the new pair is whole once it is done: exactly one password opens the
// directory and every entry.
// A record without the bin's lines (an earlier version's) changes the pair alone.
// Each name is judged by the marks: the new file is in place (renamed already),
// or the old file still is and its temporary waits beside it. Both new in place
// is the change done, whatever became of the backups. A record that is not
// exactly in its format, one that names a temporary which is gone while its file
// is still the old one (lost, not renamed), a name that leads to no file, or one
// that leads to neither file (a sync tool delivered another machine's) is refused
// and nothing is touched: the backups still hold the old pair.
// A record under another writer's tag (identity.h) may be another machine's,
// synced here, or this directory's own after its disk was mounted again: it is
// finished when the files' bytes alone prove it, as above, and otherwise left
// alone for its machine to finish.

#include "files/directory.h"
#include "files/identity.h"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vault {


struct ChangeRecord {
    std::string writer;      // the tag of the directory and machine that made it (identity.h)
    std::string keySuffix;   // of the key's temporary, beside the file Key leads to
    std::string storeSuffix; // of the store's temporary, beside the file Passwords leads to
    std::string keyBackup;   // "Key.backup-...", beside Key
    std::string storeBackup; // "Passwords.backup-...", beside Passwords, of the same stamp
    FileMark oldKey, oldStore; // the files the change replaces
    FileMark newKey, newStore; // their temporaries
    std::string binSuffix;   // of the bin's temporary, beside the bin; empty: a record without the bin
    FileMark oldBin, newBin;
};

[[nodiscard]] std::string changeRecordContent(const ChangeRecord& record);
// Nothing unless `content` is exactly what changeRecordContent makes of a record
// whose suffixes are temporaries' suffixes and whose backups are the pair's backups.
[[nodiscard]] std::optional<ChangeRecord> parseChangeRecord(std::string_view content);

struct ChangeRecovery {
    std::error_code error;
    bool finished = false; // a record was found and the change it names completed
    bool foreign = false;  // under another writer's tag, and the files do not prove it this one's: left alone
    std::optional<ChangeRecord> record; // what the record names, when it could be read
    std::string fileName; // "Key", "Passwords" or the bin's, on Error::ChangeFileReplaced or Error::ChangeFileMissing
};

// Completes a change whose record is in `directory`, as the protocol above says;
// nothing at all when there is none, or when the directory does not let its name
// be looked for. The caller holds the directory lock, so that no change is
// running meanwhile.
[[nodiscard]] ChangeRecovery finishMasterChange(const Directory& directory);

} // namespace vault
