// Invariant: a line leaves the store only after the bin holds it, synced; a line
// restored is in the store before the bin takes it off the list, so a cut between
// leaves it in both, never in neither.
#include "vault/bin.h"

#include "files/errors.h"
#include "files/write_policy.h"
#include "vault/bin_file.h"
#include "vault/removals.h"
#include "vault/store.h"
#include "vault/store_file.h"
#include "vault/store_replace.h"


#include <algorithm>
#include <ctime>
#include <unordered_set>

namespace vault {

namespace {

// The place of the store line whose removalOf is `hash`, from 1; 0 when none is.
std::error_code findByHash(const Directory& directory, const std::string& hash, std::size_t& number)
{
    number = 0;
    const StoreScan scan = scanLines(directory, storeName, [&](const RecordLine& line) {
        if (!line.tooLong && removalOf(line.bytes) == hash)
            number = line.number;
        // Places count from 1, so 0 can mean both "not found" and "keep scanning".
        return number == 0;
    });
    // A missing store holds no match: number stays 0 and restoreFromBin goes on to append.
    return scan.error == std::errc::no_such_file_or_directory ? std::error_code{} : scan.error;
}

// The names of the store's backups beside the file the store is.
std::vector<std::string> storeBackups(const FileLocation& store)
{
    std::vector<std::string> names;
    const std::string start = backupPrefix(store.name);
    for (std::string& name : store.directory.names())
        if (name.starts_with(start))
            names.push_back(std::move(name));
    std::sort(names.begin(), names.end());
    return names;
}

// Rewrites the backup `name` without its lines whose removalOf is in `hashes`; `rewritten` when it held one.
std::error_code dropFromBackup(const FileLocation& store, const std::string& name,
                               const std::unordered_set<std::string>& hashes, bool& rewritten)
{
    // The kept lines are gathered during the scan, each ended with LF, so one pass both finds a
    // match and builds the new content.
    std::string kept;
    rewritten = false;
    const StoreScan scan = scanLines(store.directory, name, [&](const RecordLine& line) {
        if (!line.tooLong && hashes.contains(removalOf(line.bytes)))
            rewritten = true;
        else
            kept.append(line.bytes).push_back('\n');
        return true;
    });
    // A backup without a match is not written at all, and neither is one whose scan failed, since
    // `kept` may then be incomplete.
    if (scan.error || !rewritten)
        return scan.error;
    return replaceFile(store.directory, name, kept, privateFileMode);
}

} // namespace

// Walks the hashes in the state's order, keeps those whose latest event still carries a sealed
// line that opens under `key`, then sorts and numbers them. Unless the file itself cannot be read,
// a line that fails is left out and the rest still come back.
BinContents readBin(const Directory& directory, const VaultKey& key)
{
    BinState state;
    BinFiles files = readBinFiles(directory, state);
    BinContents bin;
    bin.error = files.error;
    bin.fileName = std::move(files.name);
    bin.damaged = std::move(files.damaged);
    if (bin.error)
        return bin;
    const std::int64_t now = binNow();
    RecordDecoder decoder(key);
    std::size_t place = 0;
    std::vector<std::pair<std::size_t, BinItem>> placed; // each with its place in the file, for ties of time
    for (const std::string& hash : state.order()) {
        const BinHash& held = state.hashes().at(hash);
        const BinEvent* last = state.latest(held);
        ++place;
        // Passed over are a hash with no event, a line put back, one whose sealed text was
        // dropped, and one past its time. Age is checked here because expired text stays in the
        // file until the next write. At exactly 2592000 seconds (30 days) a line still shows.
        if (!last || last->kind == BinKind::Restored || last->line.empty() || now - last->time > binKeepSeconds)
            continue;
        BinItem item;
        const RecordFault fault = decoder.decode(last->line, item.pieces);
        if (fault == RecordFault::AuthenticationFailed) {
            // Counted rather than treated as an error, so the caller can tell that the bin holds
            // lines this key does not open.
            ++bin.otherKey;
            continue;
        }
        if (fault != RecordFault::None)
            continue; // not a line the store could hold: one another version of the program wrote
        item.time = last->time;
        item.reason = last->kind == BinKind::Changed ? BinReason::Changed : BinReason::Removed;
        item.removal = hash;
        item.replacedBy = last->next;
        item.line = last->line;
        placed.emplace_back(place, std::move(item));
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        // Newest first; at equal times the later place in the file wins. Times 100, 100, 200 at
        // places 1, 2, 3 come out as places 3, 2, 1.
        return a.second.time != b.second.time ? a.second.time > b.second.time : a.first > b.first;
    });
    for (auto& [where, item] : placed) {
        // Numbers are given only after sorting, so they run from 1 without gaps over the items
        // returned.
        item.number = bin.items.size() + 1;
        bin.items.push_back(std::move(item));
    }
    return bin;
}

// Follows the replacedBy links backwards. If A was edited to B and B to C, then for store line C
// it finds B, whose replacedBy is C's hash, then A. The pointers lead into `bin.items`, so they
// hold only while `bin` lives and its items are not changed.
std::vector<const BinItem*> earlierVersions(const BinContents& bin, std::string_view storeLine)
{
    std::vector<const BinItem*> versions;
    std::unordered_set<std::string> seen;
    // A hash seen before ends the walk, so links that form a circle cannot loop forever.
    for (std::string hash = removalOf(storeLine); seen.insert(hash).second;) {
        const auto before = std::find_if(bin.items.begin(), bin.items.end(), [&](const BinItem& item) {
            return item.reason == BinReason::Changed && item.replacedBy == hash;
        });
        if (before == bin.items.end())
            break;
        versions.push_back(&*before);
        hash = before->removal;
    }
    return versions;
}

std::error_code addToBin(const Directory& directory, std::span<const Leaving> leaving)
{
    return addToBin(directory, leaving, nullptr);
}

std::error_code addToBin(const Directory& directory, std::span<const Leaving> leaving, BinUndo* undo)
{
    // Nothing leaving means no write of the bin.
    if (leaving.empty())
        return {};
    // One clock reading serves the whole batch; eventTime then settles each line's time against
    // what the state holds for its hash.
    const std::int64_t now = binNow();
    return updateBin(directory, [&](BinState& state) {
        for (const Leaving& one : leaving) {
            const std::string hash = removalOf(one.line);
            BinEvent event;
            event.kind = one.reason == BinReason::Changed ? BinKind::Changed : BinKind::Removed;
            event.time = state.eventTime(hash, now);
            event.line = one.line;
            if (one.reason == BinReason::Changed)
                event.next = one.replacedBy;
            state.add(hash, true, std::move(event));
        }
    }, undo);
}

std::error_code markRestored(const Directory& directory, std::span<const std::string> lines)
{
    if (lines.empty())
        return {};
    const std::int64_t now = binNow();
    return updateBin(directory, [&](BinState& state) {
        for (const std::string& line : lines) {
            const std::string hash = removalOf(line);
            // The event carries neither a sealed line nor a successor, so readBin no longer offers
            // the line once this is its latest event.
            state.add(hash, false, {BinKind::Restored, state.eventTime(hash, now), {}, {}});
        }
    });
}

// Changes the store first and the bin last. For an earlier version it looks up the line that
// replaced it: found, that line is swapped for the item's; not found, or for a removed line, the
// item is appended.
BinRestore restoreFromBin(const Directory& directory, const BinItem& item)
{
    BinRestore result;
    std::size_t successor = 0;
    if (item.reason == BinReason::Changed && (result.error = findByHash(directory, item.replacedBy, successor)))
        return result;
    if (successor != 0) {
        const StoreReplace replaced = replaceStoreLines(directory, {{successor, item.line, {}}}, {});
        if ((result.error = replaced.error))
            return result;
        result.replaced = true;
        result.backup = replaced.backup;
        result.groupLost = replaced.groupLost;
    } else if ((result.error = appendRecord(directory, item.line))) {
        return result;
    }
    // Reached only once the store holds the line. If this step fails, `replaced` and `backup`
    // still describe the change already made to the store.
    result.error = markRestored(directory, {&item.line, 1});
    return result;
}

// Works on the bin first, then on the store's backups one by one. It stops at the first error, and
// backupsRewritten then names the backups already done.
BinForget forgetFromBin(const Directory& directory, std::span<const BinItem> items)
{
    BinForget result;
    std::unordered_set<std::string> hashes;
    for (const BinItem& item : items) {
        hashes.insert(item.removal);
        hashes.insert(removalOf(item.line)); // the same, unless a change of the master password sealed it anew
    }
    if ((result.error = updateBin(directory, [&](BinState& state) {
             for (const BinItem& item : items)
                 state.forget(item.removal);
         })))
        return result;
    // The backups lie beside the file the store really is, which may be in another directory when
    // the store's name is a link.
    const FileLocation store = locateFile(directory, storeName);
    if ((result.error = store.error))
        return result;
    for (const std::string& backup : storeBackups(store)) {
        bool rewritten = false;
        if ((result.error = dropFromBackup(store, backup, hashes, rewritten)))
            return result;
        if (rewritten)
            result.backupsRewritten.push_back(backup);
    }
    return result;
}

std::string binTimeText(std::int64_t time)
{
    const auto seconds = static_cast<std::time_t>(time);
    std::tm local {};
    char text[32] = {};
    // A time that cannot be converted leaves the zeroed buffer alone, and the result is an empty
    // string.
    if (::localtime_r(&seconds, &local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string_view binReasonText(BinReason reason) { return reason == BinReason::Changed ? "изменена" : "удалена"; }

} // namespace vault
