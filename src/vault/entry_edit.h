#pragma once
// Changing, removing and putting back one entry of the store. Sealing an entry
// under the add-entry rules serves the companion's add and edit and the edit
// window alike. The windows know an entry by its line as the unlock read it, not
// by its name or its place: a line that has changed or gone since is never
// written over. A change or removal is a replace (store_replace.h), as the
// companion's edit and remove are: the earlier store kept as a backup, a cut at
// any byte leaving one store or the other.

#include "files/directory.h"
#include "vault/entry_rules.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vault {

// An entry that passed the add-entry rules, sealed into a record under a fresh salt.
struct SealedEntry {
    EntryProblems problems;            // the rules it breaks; no record when it breaks any
    std::optional<std::string> record; // nothing, without problems, when sealing failed
    std::error_code error;             // then why: Error::RecordTooLong or Error::SealingFailed
};
[[nodiscard]] SealedEntry sealEntry(const VaultKey& key, std::string_view service, std::string_view login,
                                    std::string_view password);

// Which file the store is now and when it last changed: a write by anyone since
// gives another stamp.
struct StoreStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t changedSeconds = 0;
    long changedNanoseconds = 0;
    bool operator==(const StoreStamp&) const = default;
};

struct EntryWrite {
    enum class Outcome { Done, LineGone, Failed };
    Outcome outcome = Outcome::Failed;
    std::error_code error;  // why, when Failed; the store is then as it was
    std::string failedFile; // when Failed, the file that could not be written; empty: the store
    std::string backup;     // the name the earlier store is kept under, when Done by a replace
    LineIdentity line;      // the line written (or removed) and its place
    std::string removedLine; // a removed line's bytes, to put back
    StoreStamp stamp;       // the store just after the write
};

struct KnownLine {
    std::error_code error;            // the store could not be read
    std::optional<std::string> bytes; // the line as the store holds it now; nothing when it is gone
};

// The line `known` as the store holds it now, wherever it stands (for its earlier
// versions in the bin, bin.h).
[[nodiscard]] KnownLine readKnownLine(const Directory& directory, const LineIdentity& known);

// Replaces the line `known` with `record` in place. The caller holds the directory lock.
[[nodiscard]] EntryWrite replaceEntry(const Directory& directory, const LineIdentity& known, std::string_view record);

// Removes the line `known`, keeping its bytes in the result. The caller holds the
// directory lock. The line goes into the bin (bin.h) in the same step: the
// removal is final at once, and only restoreEntry or the bin's restore take it back.
[[nodiscard]] EntryWrite removeEntry(const Directory& directory, const LineIdentity& known);

// Puts back the line that `removal` took out: at its old place, by a replace, when
// no one has written the store since; appended to the end, as a new entry is,
// when someone has; then takes it off the bin's list. The caller holds the directory lock.
[[nodiscard]] EntryWrite restoreEntry(const Directory& directory, const EntryWrite& removal);

} // namespace vault
