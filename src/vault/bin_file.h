#pragma once
// The bin's file (bin.h) as what each store line's HASH holds: its lines read,
// a sync copy's folded in, expired, compacted, and written back whole.

#include "files/directory.h"
#include "files/secure.h"
#include "files/write_policy.h"
#include "vault/store_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vault {

enum class BinKind { Removed, Changed, Restored, Anew };

struct BinEvent {
    BinKind kind = BinKind::Removed;
    std::int64_t time = 0;
    std::string next; // Changed: the HASH of the line that replaced it
    std::string line; // Removed, Changed: the sealed store line, until dropped
};

// A change of the master password sealed the store line OLD anew as NEXT at TIME
// (the form "OLD anew TIME NEXT"): what another machine lists of OLD, it lists of NEXT.
struct BinAnew {
    std::string old;
    std::int64_t time = 0;
    std::string next;
};

struct BinHash {
    bool bare = false;             // the line in the form earlier versions read
    std::vector<BinEvent> events;  // by time, then by place
};

class BinState {
public:
    // Folds in the lines of `content`; the numbers (from 1) of lines in no form go to `damaged`.
    void fold(std::string_view content, std::vector<std::size_t>* damaged = nullptr);
    // Whether `line` (without its LF) is in one of the bin's forms.
    [[nodiscard]] static bool wellFormed(std::string_view line);

    void add(const std::string& hash, bool bare, BinEvent event);
    void addBare(const std::string& hash);
    void addAnew(BinAnew anew);
    // Drops the sealed lines of `hash`'s events.
    void forget(const std::string& hash);
    // Moves what the bin holds of `from` to `to`, each sealed line replaced by
    // `line` (empty: dropped, yet never dropping the twin's line of `to`).
    void moveHash(const std::string& from, const std::string& to, const std::string& line);
    // Moves what the bin holds of each HASH a change sealed anew to its new HASH,
    // without its old sealed lines, and so each NEXT, oldest change first.
    void followAnew();
    // Drops the sealed lines and the changes' pairs older than 30 days at `now`,
    // then, past maxBinSize / 2, the HASHes without sealed lines that left longest
    // ago, then the oldest pairs. `reserved` bytes written beside text() count in
    // the size. False when still past maxBinSize.
    [[nodiscard]] bool tidy(std::int64_t now, std::size_t reserved = 0);

    // The time a new event of `hash` written at `now` takes: after every event it
    // has, so that events written within one second keep their order.
    [[nodiscard]] std::int64_t eventTime(const std::string& hash, std::int64_t now) const;
    // The latest Removed, Changed or Restored event of `hash`; nullptr when none.
    [[nodiscard]] const BinEvent* latest(const BinHash& hash) const;
    [[nodiscard]] bool listed(const BinHash& hash) const;
    [[nodiscard]] const std::unordered_map<std::string, BinHash>& hashes() const { return hashes_; }
    [[nodiscard]] const std::vector<std::string>& order() const { return order_; }
    [[nodiscard]] std::string text() const;

private:
    BinHash& at(const std::string& hash);

    std::unordered_map<std::string, BinHash> hashes_;
    std::vector<std::string> order_; // the HASHes in the order first met
    std::vector<BinAnew> anew_;      // in the order first met
    std::unordered_set<std::string> anewSeen_; // each pair's OLD and NEXT, to keep it once
};

// Appends the line "OLD anew TIME NEXT" and its LF to `out`.
void appendAnewLine(std::string& out, std::string_view old, std::int64_t time, std::string_view next);

// Now, by the bin's clock (setBinClock in bin.h).
[[nodiscard]] std::int64_t binNow();

// The bin's place beside the file the store is.
[[nodiscard]] FileLocation binLocation(const Directory& directory);

// The bin and its sync copies as read.
struct BinFiles {
    std::error_code error;
    std::string name;                 // the bin's name, for messages
    std::vector<std::string> copies;  // its conflict copies, in name order
    std::vector<std::string> missing; // well-formed lines of the copies the bin lacks
    std::vector<std::size_t> damaged; // numbers of the bin's own lines in no form
};

// Reads the bin of `directory` and its conflict copies into `state`. A bin that is not there is empty.
[[nodiscard]] BinFiles readBinFiles(const Directory& directory, BinState& state);

// What one write of the bin replaced, to put it back when the store's write that
// follows fails.
struct BinUndo {
    bool created = false; // the bin was not there
    SecureString before;  // its bytes before the write
    std::string after;    // its bytes as written
};

// The bin opened and held under its own lock (two directories may share it
// through links), for as long as this lives.
class BinLock {
public:
    // Opens the bin, made empty (made()) when it is not there and `create`
    // allows, and locks it.
    [[nodiscard]] std::error_code take(const Directory& directory, bool create = true);
    [[nodiscard]] const FileLocation& location() const { return location_; }
    [[nodiscard]] int fd() const { return file_.get(); }
    [[nodiscard]] bool made() const { return made_; }

private:
    FileLocation location_;
    Descriptor file_;
    std::optional<FileLock> lock_;
    bool made_ = false;
};

// Rewrites the bin, under its own lock, with `change` applied to what it holds
// and tidied as of now; synced. Fails with Error::BinTooLarge past maxBinSize. A
// failed write leaves the bin as it was (not there, when it was not). `undo`, when
// given, gets what the write replaced.
[[nodiscard]] std::error_code updateBin(const Directory& directory, const std::function<void(BinState&)>& change,
                                        BinUndo* undo = nullptr);

struct Leaving;
// addToBin (bin.h), `undo` getting what the write replaced.
[[nodiscard]] std::error_code addToBin(const Directory& directory, std::span<const Leaving> leaving, BinUndo* undo);

// Puts the bin back as `undo` found it (takes it away, when it was not there), under
// its lock, crash-safely. Fails, changing nothing, when someone wrote it since.
[[nodiscard]] std::error_code undoBin(const Directory& directory, const BinUndo& undo);

} // namespace vault
