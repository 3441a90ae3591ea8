#pragma once
// Merging into the store the copies of it that a sync tool split off: each line
// of each copy judged against the store and the lines planned before it (present,
// new, or new and in conflict), and the lines to append. Nothing here writes or prints.
//
// A line the store lost to a remove or an edit (on the list of removals) is
// neither brought back from a copy nor kept in the store.
//
// Two entries are the same entry when all their pieces (service, login, password)
// are equal as decoded. A copy's line that is byte for byte a line of the store is
// that entry without being decoded; any other line is decoded, under the store's
// key or else under the other key, and judged by its pieces.

#include "files/directory.h"
#include "files/identity.h"
#include "vault/key_file.h"
#include "vault/record.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace housekeeping {

// A copy to merge: where it lies, and the name the report gives it.
struct CopyFile {
    vault::Directory directory;
    std::string name;
    std::string label;
};

// A new entry whose service and login are those of entries of the store (or of
// entries planned before it) with other passwords: it is added all the same.
struct MergeConflict {
    std::vector<std::size_t> others; // the numbers of those entries
    std::size_t number = 0;          // its own number once added
    std::string service;
    std::string login;
};

struct CopyMerge {
    enum class Verdict {
        Merged,       // every line judged
        Unreadable,   // the file could not be read (error)
        TheStore,     // the name leads to the store itself
        NotAStore,    // no line decodes, and none fails only its authentication
        OtherKey,     // no line opens, but every one is shaped like a record under another key
        Damaged,      // some lines decode and some do not (damaged)
        SealingFailed // an entry under the other key could not be sealed anew
    };
    Verdict verdict = Verdict::Merged;
    std::error_code error;
    std::vector<vault::DamagedLine> damaged;
    std::size_t entries = 0; // whole lines
    std::size_t added = 0;   // conflicts included
    std::size_t present = 0;
    std::size_t removed = 0;  // new but on the list of removals: not added
    std::size_t tailSize = 0; // bytes after the last line: a save cut short, not an entry
    std::vector<MergeConflict> conflicts;

    // Whether every entry of the copy is in the store or on the list of removals:
    // once so, deleting the copy loses nothing.
    [[nodiscard]] bool holdsNothingNew() const { return verdict == Verdict::Merged && damaged.empty() && added == 0; }
};

struct MergePlan {
    std::error_code storeError;            // the store could not be read
    std::vector<vault::DamagedLine> storeDamaged; // its lines that do not decode
    std::size_t storeEntries = 0;
    std::vector<CopyMerge> copies;         // in the order given
    std::vector<std::string> records;      // the lines to append, in order, without their LF
    std::vector<std::size_t> takenOut;     // numbers of the store's lines on the list of removals, ascending
    std::vector<std::string> takenOutFor;  // for each: removalOf of the line that replaced it elsewhere, or empty
    // The entries of those lines and of the copies' lines on the list, once each.
    std::vector<std::pair<std::string, std::string>> notBroughtBack; // service and login
    // The store's mark as the plan read it (vault/store.h), which spares the append reading it again.
    std::optional<vault::ReadMark> storeMark;

    // Whether anything keeps the plan from being carried out.
    [[nodiscard]] bool refused() const;
};

// Plans the merge of `copies`, in their order, into the store of `directory`,
// sealed under `key`. With `otherKey`, a line that fails authentication under
// `key` is opened with it, and a new entry from such a line is sealed anew under
// `key`. With `removed` (removalOf values, vault/removals.h), a line of the store
// on it is planned to be taken out, and a new line of a copy on it is not added:
// an entry changed after its removal has another line, and is added. A store
// line that `replacedBy` says an edit replaced is taken out only when the line
// that replaced it (or, that one gone too, its own successor, or a removal) is
// in the store or in a copy: no entry is left with no version at all (a backup
// put back by hand holds the old line alone). Numbers of entries are those of
// the store once the lines are taken out and appended.
[[nodiscard]] MergePlan planMerge(const vault::Directory& directory, const vault::VaultKey& key,
                                  const vault::VaultKey* otherKey, const std::vector<CopyFile>& copies,
                                  const std::unordered_set<std::string>* removed = nullptr,
                                  const std::unordered_map<std::string, std::string>* replacedBy = nullptr);

// One entry of a plan's notBroughtBack, told: "Запись «SERVICE» (логин «LOGIN»)
// удалена и не возвращена." The names go in as given.
[[nodiscard]] std::string notBroughtBackText(std::string_view service, std::string_view login);

// A conflict of `plan`, told with the entries' numbers and their places among
// the entries of that service and login once merged, as the list of saved entries
// shows them: "Конфликт: записи 1 и 5, сервис «S», логин «L»: пароли
// различаются; в списке это 1 из 2 и 2 из 2 с этим названием." The names go in as given.
[[nodiscard]] std::string conflictText(const MergePlan& plan, const MergeConflict& conflict, std::string_view service,
                                       std::string_view login);

} // namespace housekeeping
