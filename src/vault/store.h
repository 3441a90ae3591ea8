#pragma once
// The store file "Passwords": one entry record and an LF per line, in saving order.

#include "files/directory.h"
#include "files/identity.h"
#include "files/secure.h"
#include "vault/record.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vault {

inline constexpr std::string_view storeFileName = "Passwords";

using Entries = std::vector<Pieces, CleansingAllocator<Pieces>>;

// Appends `record` and one LF as a new line, flushed to disk, creating a missing
// store. The new line starts right after the last LF: bytes after it are a save
// cut short, never an entry, and are overwritten. The store is locked meanwhile;
// on failure it is left byte for byte as it was. A record longer than
// maxRecordSize is refused with Error::RecordTooLong.
[[nodiscard]] std::error_code appendRecord(const Directory& directory, std::string_view record);

// Appends several records as appendRecord does one: in one write, all or none,
// even across a crash. Lines are whole or absent on their own, but a cut between
// two would keep some and lose the rest, so the store's length before them is
// first recorded in the file "store_append" (written whole and synced), which is
// removed once they are on disk; undoCutAppend, run before anything else by the
// program's start and every companion command, cuts the store back to that
// length where the record survived a crash. The record names the store's file by
// its mark (identity.h), and keeps the first bytes of the lines and of the torn
// tail they go over: a store replaced since (a sync tool's delivery, renamed over
// the name or written into the same file) is never cut, since the bytes after
// that length are not the append's own. The caller holds the directory lock.
// With `read` (scanRecordsMarked's), the store's mark is taken from it when the
// store is still as read (identity.h), and is digested anew otherwise.
[[nodiscard]] std::error_code appendRecords(const Directory& directory, const std::vector<std::string>& records,
                                            const ReadMark* read = nullptr);

// What "store_append" holds for an append by a writer of `directory` to the store
// of `store`'s mark, whose length is the one the recovery cuts back to, of
// `lines` over the torn `tail` that followed that length.
[[nodiscard]] std::string appendRecordContent(const Directory& directory, const FileMark& store, std::string_view tail,
                                              std::string_view lines);

struct AppendRecovery {
    // Error::AppendRecordDamaged, Error::AppendStoreReplaced (another file, or bytes
    // after the marked length that are not the append's: then nothing is touched),
    // or why the store could not be cut back.
    std::error_code error;
    bool undone = false;   // a record was found and the store is as it was before that append
    bool foreign = false;  // under another writer's tag (identity.h), and the store holds no bytes proving it this one's: left alone
};

// Undoes an append of several records that a crash cut short (see appendRecords);
// nothing when there is no record. The caller holds the directory lock.
[[nodiscard]] AppendRecovery undoCutAppend(const Directory& directory);

// A line of the store as a reader met it: its place then, and its size and the
// hash of its ends, which find it again wherever it has moved since (entry_edit.h).
struct LineIdentity {
    std::size_t number = 0; // from 1
    std::size_t size = 0;
    std::uint64_t hash = 0;
};
[[nodiscard]] LineIdentity identifyLine(std::size_t number, std::string_view bytes);

struct StoreRead {
    enum class Outcome { Ok, Unreadable, Damaged };
    Outcome outcome = Outcome::Unreadable;
    std::error_code error; // why, unless Ok: Error::DamagedRecord when Damaged
    Entries entries;       // every record's pieces in file order; empty unless Ok
    std::vector<LineIdentity> lines; // each entry's line, when asked for
};

// Reads and decodes every line of the store. Text after the last LF is ignored.
// Any line that does not decode fails the whole read (Damaged); so does an
// unreadable file or a line longer than any record (Unreadable).
// With `withLines`, each entry's line is identified too.
[[nodiscard]] StoreRead readRecords(const Directory& directory, const VaultKey& key, bool withLines = false);

// One line of the store as a scan sees it.
struct StoreLine {
    std::size_t number;     // from 1
    std::string_view bytes; // the line without its LF; empty when fault is TooLong
    RecordFault fault;
    Pieces& pieces;         // the entry, when fault is None; a visitor may move it out
};

struct StoreScan {
    std::error_code error;   // the file could not be opened or read
    std::size_t lines = 0;   // lines visited
    std::size_t tailSize = 0; // bytes after the last LF: a save cut short, not an entry
};

// Decodes the store line by line and shows each line to `visit`, damaged ones
// too; `visit` returns false to stop early. The store is read under a shared lock.
[[nodiscard]] StoreScan scanRecords(const Directory& directory, const VaultKey& key,
                                     const std::function<bool(const StoreLine&)>& visit);

struct MarkedScan {
    StoreScan scan;
    // Both given only when the file was the same from the scan's start to its end:
    std::optional<ReadMark> mark; // of its bytes up to the last LF, for appendRecords
    // The numbers of its lines whose removalOf is on the list, ascending, each with that value.
    std::optional<std::vector<std::pair<std::size_t, std::string>>> listed;
};

// scanRecords, and beside it in a thread of its own (so on the second core, as
// digesting and hashing the lines cost as much as decoding them), from the same
// file under the same lock: the store's ReadMark and its lines on `removals`
// (removalOf values, removals.h).
[[nodiscard]] MarkedScan scanRecordsMarked(const Directory& directory, const VaultKey& key,
                                           const std::unordered_set<std::string>& removals,
                                           const std::function<bool(const StoreLine&)>& visit);

// One line of a store, or of a copy of one, as it is, undecoded.
struct RecordLine {
    std::size_t number;     // from 1
    std::string_view bytes; // the line without its LF; empty when tooLong
    bool tooLong;           // longer than any record
};

// Shows each line of the file `name` in `directory` (the store, or a copy of it
// that another program made) to `visit` without decoding it, as scanRecords reads
// the store: under a shared lock, the bytes after the last LF left out.
[[nodiscard]] StoreScan scanLines(const Directory& directory, const std::string& name,
                                  const std::function<bool(const RecordLine&)>& visit);

// scanRecords over the bytes [begin, end) of a file of the store's format open
// as `fd` (`begin` the start of a line), read with pread, so that several threads
// may each scan a part of one file at once. Lines are numbered from 1 in the part.
[[nodiscard]] StoreScan scanRecordRange(int fd, off_t begin, off_t end, const VaultKey& key,
                                        const std::function<bool(const StoreLine&)>& visit);

// scanRecords over the bytes of a store held in memory (for the fuzzer), read
// through the same buffering in small, uneven pieces.
[[nodiscard]] StoreScan scanRecordBytes(std::string_view content, const VaultKey& key,
                                          const std::function<bool(const StoreLine&)>& visit);

struct StoreState {
    enum class Kind { Missing, Empty, HasContent, Unreadable };
    Kind kind = Kind::Unreadable;
    std::error_code error; // why, when Unreadable
};

// What the store is now, without reading its records.
[[nodiscard]] StoreState inspectStore(const Directory& directory);

struct StorePreparation {
    std::error_code error;
    std::optional<std::string> backup; // where the earlier content is kept, when there was any
};

// Leaves an empty private store for a new registration. A missing store is
// created; an empty one is kept and made private; a store with content is first
// kept as a backup, then replaced by an empty one. Anything but a regular file (or a link to one) is left alone and reported.
[[nodiscard]] StorePreparation prepareEmptyStore(const Directory& directory);

// Creates an empty private store if nothing bears its name; never changes an existing one.
[[nodiscard]] std::error_code ensureStore(const Directory& directory);

} // namespace vault
