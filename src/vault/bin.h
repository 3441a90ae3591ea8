#pragma once
// The bin: every line that leaves the store, kept sealed exactly as it was, with
// the time it left and why, for 30 days; and, for good, which lines left, so that
// no merge of a copy a sync tool split off brings one back (the list of removals).
//
// It is the file "<store>.removed" beside the file the store is (where a link
// named "Passwords" leads). Each line is ASCII, its fields split by one space,
// and starts with HASH, the SHA-256 in hex of the store line it is about
// (removalOf in removals.h):
//   HASH                          HASH left the store (the only form earlier
//                                 versions of the program read)
//   HASH removed TIME [LINE]      left as a removal («удалена») at TIME (seconds
//                                 since 1970, UTC); LINE is the store line itself,
//                                 sealed under the key as the store held it
//   HASH changed TIME NEXT [LINE] left as the earlier version («изменена») that
//                                 the line NEXT (its HASH) replaced
//   HASH restored TIME            put back into the store at TIME
//   HASH anew TIME NEXT           a change of the master password at TIME sealed
//                                 the line HASH anew as NEXT: what a copy of
//                                 another machine holds of HASH is read as NEXT's
//                                 (without its sealed line), for 30 days
// A line is listed (taken out of the store by a merge, never brought back) when
// a bare HASH is there and its latest "removed", "changed" or "restored" line
// (by TIME, then by place) is not "restored". LINE is dropped at the first write
// 30 days after TIME, or when the line is forgotten; the rest of the line stays,
// so the removal stays final. Only when the file grows past maxBinSize / 2 do
// the lines of the HASHes that hold no LINE go, those that left longest ago first.
// Nothing in it is in the clear: LINE is sealed, the rest are digests and times.
// A sync tool's copies of it merge by union (every line of each kept once; a
// line without LINE hides its twin with one), so a "restored" line, not a
// deletion, takes a line off the list. Lines in no form above (a torn last
// line, damage) are named and passed over, and dropped at the next write.
// The file is rewritten whole at each write (a temporary, synced, renamed, under
// its own lock and the directory lock), so a cut leaves it old or new, whole.

#include "files/directory.h"
#include "vault/key_file.h"
#include "vault/record.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vault {

// The bin's name beside a store named "Passwords".
inline constexpr std::string_view binFileName = "Passwords.removed";

// The size past which the bin is neither read nor written: Error::BinTooLarge.
inline constexpr off_t maxBinSize = off_t{64} << 20;
// How long a line that left the store stays in the bin.
inline constexpr std::int64_t binKeepSeconds = 30 * 24 * 60 * 60;

enum class BinReason {
    Removed, // «удалена»: removed from a window or the companion, or by a merge
    Changed  // «изменена»: the earlier version an edit replaced
};

// One line that left the store, decoded under the key.
struct BinItem {
    std::size_t number = 0;   // from 1, newest first, among those that open under the key
    std::int64_t time = 0;    // when it left, seconds since 1970, UTC
    BinReason reason = BinReason::Removed;
    std::string removal;      // removalOf(line)
    std::string replacedBy;   // for Changed: removalOf of the line that replaced it
    std::string line;         // the store line, sealed, as it was
    Pieces pieces;            // service, login, password, as they were
};

// The bin read under the key: what left the store in the last 30 days.
struct BinContents {
    std::error_code error;     // the bin could not be read; Error::BinTooLarge past maxBinSize
    std::string fileName;      // the bin's name beside the store, for messages
    std::vector<BinItem> items; // newest first
    std::size_t otherKey = 0;  // lines sealed under another master password (another machine's): left out
    std::vector<std::size_t> damaged; // the numbers (from 1) of the file's lines in no form above: left out
};

// Reads the bin of the store of `directory` and its sync copies, as of now (the
// clock: setBinClock), and decodes each line that left the store under `key`. A
// bin that is not there is empty.
[[nodiscard]] BinContents readBin(const Directory& directory, const VaultKey& key);

// The earlier versions of the entry whose store line is `storeLine`, newest first:
// the item `storeLine` replaced, the one that item replaced, and so on.
[[nodiscard]] std::vector<const BinItem*> earlierVersions(const BinContents& bin, std::string_view storeLine);

// A line leaving the store, for the bin.
struct Leaving {
    std::string line;       // the store line, sealed, without its LF
    BinReason reason = BinReason::Removed;
    std::string replacedBy; // for Changed: removalOf of the line that replaces it
};

// Adds `leaving` to the bin, synced, as of now; expired lines go at the same
// write. The caller holds the directory lock; replaceStoreLines calls it just
// before the store is replaced, so that a line leaving the store is in the bin first.
[[nodiscard]] std::error_code addToBin(const Directory& directory, std::span<const Leaving> leaving);

// Takes the store lines `lines` (without their LF) off the list, as of now: they
// are back in the store, and no merge may take them out. The caller holds the
// directory lock.
[[nodiscard]] std::error_code markRestored(const Directory& directory, std::span<const std::string> lines);

struct BinRestore {
    std::error_code error;     // the store is then as it was
    bool replaced = false;     // an earlier version took its successor's place (else appended)
    std::string backup;        // the earlier store, when replaced
    bool groupLost = false;    // the store's group could not be kept (files/write_policy.h)
};

// Puts `item` back: a removed line appended as it was; an earlier version in
// the place of the line that replaced it when that line is still in the store
// (which then goes into the bin as Changed), appended otherwise. Either way it
// comes off the list first. The caller holds the directory lock.
[[nodiscard]] BinRestore restoreFromBin(const Directory& directory, const BinItem& item);

struct BinForget {
    std::error_code error;          // nothing was forgotten
    std::vector<std::string> backupsRewritten; // the store's backups that held one of the lines, rewritten without it
};

// Drops `items`' lines for good: from the bin (their removal stays final) and
// from every backup of the store beside it that holds one, which is rewritten
// without it. The caller holds the directory lock.
[[nodiscard]] BinForget forgetFromBin(const Directory& directory, std::span<const BinItem> items);

// "2024-05-01 13:07": `time` in the local time zone.
[[nodiscard]] std::string binTimeText(std::int64_t time);
// «удалена» or «изменена».
[[nodiscard]] std::string_view binReasonText(BinReason reason);

// The clock the bin reads (seconds since 1970); nullptr: the system's. Only for tests.
void setBinClock(std::int64_t (*clock)());

} // namespace vault
