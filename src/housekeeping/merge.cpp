// Invariant: the plan never drops or reorders a line of the store but those on the
// list of removals; it adds a copy's entry only when no entry of the store or of
// the plan so far equals it and its line is not on that list, once, in the copy's
// order, as the copy's own bytes under the store's key, sealed anew under it otherwise.
#include "housekeeping/merge.h"

#include "housekeeping/large_table.h"
#include "wording/wording.h"

#include "vault/charset.h"
#include "vault/removals.h"
#include "vault/store.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace housekeeping {

namespace {

constexpr std::uint64_t mixer = 0x9E3779B97F4A7C15ULL;

// The end of a line that, with its length, stands for the line: the last 128
// characters of a record hold the whole authentication tag of its sealed entry
// (its hex digits, Base64-encoded, then hex-encoded), and a little before it.
constexpr std::size_t tailSize = 128;
// About the length of a record of a short service name, login and password.
constexpr std::size_t typicalLineSize = 1024;

std::string_view tailOf(std::string_view line) { return line.substr(line.size() - std::min(line.size(), tailSize)); }

std::uint64_t nameHash(const vault::Pieces& pieces)
{
    const std::hash<std::string_view> hash;
    return hash(piece(pieces, 0)) * mixer ^ hash(piece(pieces, 1));
}

// The entries' hashes, in the order added, found by hash: open addressing with
// linear probing in a table at most half full, of 8-byte slots, built at the
// first search. A slot keeps the upper half of its hash to pass over most others;
// callers check every index it gives.
class HashIndex {
public:
    void reserve(std::size_t entries) { hashes_.reserve(entries); }

    void add(std::uint64_t hash)
    {
        hashes_.push_back(hash);
        if (slots_.empty())
            return;
        if (2 * hashes_.size() > slots_.size())
            rehash();
        else
            place(hashes_.size() - 1);
    }

    // Calls `visit(index)` for the entries added with `hash` (and a few others)
    // until it returns true; the index it returned true for.
    template <class Visit>
    std::optional<std::size_t> find(std::uint64_t hash, Visit&& visit)
    {
        if (slots_.empty())
            rehash();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask; slots_[at].indexPlusOne != 0; at = (at + 1) & mask)
            if (slots_[at].check == static_cast<std::uint32_t>(hash >> 32) && visit(slots_[at].indexPlusOne - 1))
                return slots_[at].indexPlusOne - 1;
        return std::nullopt;
    }

private:
    struct Slot {
        std::uint32_t check = 0;
        std::uint32_t indexPlusOne = 0; // 0: empty
    };

    void place(std::size_t index)
    {
        const std::uint64_t hash = hashes_[index];
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        while (slots_[at].indexPlusOne != 0)
            at = (at + 1) & mask;
        slots_[at] = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(index + 1)};
    }

    // A table for twice the entries there are, filled from their hashes.
    void rehash()
    {
        std::size_t capacity = 1024;
        while (capacity < 4 * hashes_.size())
            capacity *= 2;
        slots_.assign(capacity, Slot{});
        for (std::size_t index = 0; index < hashes_.size(); ++index)
            place(index);
    }

    LargeTable<std::uint64_t> hashes_;
    LargeTable<Slot> slots_;
};

// The entries the store will hold as the plan grows: the store's, then those
// planned, each with its decoded pieces and the length and end of its line.
class KnownEntries {
public:
    // For a store of `bytes` bytes.
    void reserve(std::size_t bytes)
    {
        const std::size_t entries = bytes / typicalLineSize;
        sizes_.reserve(entries);
        tails_.reserve(entries * tailSize);
        entries_.reserve(entries);
        byName_.reserve(entries);
    }

    [[nodiscard]] std::size_t size() const { return entries_.size(); }

    // Whether `line` has the length and the end of the line of entry `index`, and
    // so is that entry without being decoded. Every known line opened under the
    // key, and no other line can carry the same authentication tag and still open:
    // a line that differs before its end would be that entry damaged, which the
    // store has whole.
    [[nodiscard]] bool lineIs(std::size_t index, std::string_view line) const
    {
        const std::string_view tail = tailOf(line);
        return sizes_[index] == line.size() && std::memcmp(tails_.data() + index * tailSize, tail.data(), tail.size()) == 0;
    }

    // The index of an entry equal to `pieces`; when there is none, `sameName` gets
    // the numbers of those with its service and login, in order.
    [[nodiscard]] std::optional<std::size_t> findEntry(const vault::Pieces& pieces, std::vector<std::size_t>& sameName)
    {
        sameName.clear();
        const auto equal = byName_.find(nameHash(pieces), [&](std::size_t index) {
            const vault::Pieces& known = entries_[index];
            if (known == pieces)
                return true;
            if (piece(known, 0) == piece(pieces, 0) && piece(known, 1) == piece(pieces, 1))
                sameName.push_back(index + 1);
            return false;
        });
        std::sort(sameName.begin(), sameName.end());
        return equal;
    }

    [[nodiscard]] std::string_view service(std::size_t index) const { return piece(entries_[index], 0); }
    [[nodiscard]] std::string_view login(std::size_t index) const { return piece(entries_[index], 1); }

    // Takes out the entries at `indices` (ascending), keeping the others in order.
    void removeAt(const std::vector<std::size_t>& indices)
    {
        if (indices.empty())
            return;
        KnownEntries kept;
        kept.reserve(tails_.size() / tailSize * typicalLineSize);
        auto next = indices.begin();
        for (std::size_t index = 0; index < entries_.size(); ++index) {
            if (next != indices.end() && *next == index) {
                ++next;
                continue;
            }
            kept.sizes_.push_back(sizes_[index]);
            kept.tails_.append(tails_, index * tailSize, tailSize);
            kept.byName_.add(nameHash(entries_[index]));
            kept.entries_.push_back(std::move(entries_[index]));
        }
        *this = std::move(kept);
    }

    void add(std::string_view line, vault::Pieces&& pieces)
    {
        sizes_.push_back(line.size());
        tails_.append(tailOf(line)).resize(sizes_.size() * tailSize);
        byName_.add(nameHash(pieces));
        entries_.push_back(std::move(pieces));
    }

private:
    LargeTable<std::size_t> sizes_; // of each entry's line
    LargeText tails_;               // each entry's tailOf(line), padded to tailSize
    vault::Entries entries_;
    HashIndex byName_;
};

// `pieces` sealed under `key` with a new salt, or empty when sealing failed.
std::string sealAnew(const vault::VaultKey& key, const vault::Pieces& pieces)
{
    const std::vector<std::string_view> views(pieces.begin(), pieces.end());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string salt = vault::makeSalt();
        const std::string separator = vault::innerSeparator(salt);
        // A piece that holds the separator would come back split: another salt keeps it whole.
        if (std::any_of(views.begin(), views.end(),
                        [&](std::string_view view) { return view.find(separator) != std::string_view::npos; }))
            continue;
        return vault::encodePieces(key, salt, views).value_or(std::string());
    }
    return {};
}

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const vault::Directory& directory, const std::string& name, off_t* size = nullptr)
{
    struct stat info {};
    if (::fstatat(directory.fd(), name.c_str(), &info, 0) != 0)
        return std::nullopt;
    if (size)
        *size = info.st_size;
    return FileIdentity{info.st_dev, info.st_ino};
}

class Planner {
public:
    Planner(const vault::VaultKey& key, const vault::VaultKey* otherKey, const std::unordered_set<std::string>* removed,
            const std::unordered_map<std::string, std::string>* replacedBy)
        : key_(key), decoder_(key), removed_(removed), replacedBy_(replacedBy)
    {
        if (otherKey)
            otherDecoder_.emplace(*otherKey);
    }

    void readStore(const vault::Directory& directory, const std::vector<CopyFile>& copies, MergePlan& plan)
    {
        const std::string name(vault::storeFileName);
        off_t size = 0;
        store_ = identityOf(directory, name, &size);
        known_.reserve(static_cast<std::size_t>(size));
        // The lines are hashed against the list (and the lines that replaced listed
        // ones) on the second core, beside the decoding.
        std::unordered_set<std::string> sought = removed_ ? *removed_ : std::unordered_set<std::string>{};
        if (removed_ && replacedBy_)
            for (const auto& [old, next] : *replacedBy_)
                sought.insert(next);
        vault::MarkedScan marked = vault::scanRecordsMarked(directory, key_, sought, [&](const vault::StoreLine& line) {
            if (line.fault != vault::RecordFault::None)
                plan.storeDamaged.push_back({line.number, line.fault, line.bytes.empty()});
            else
                known_.add(line.bytes, std::move(line.pieces));
            return true;
        });
        if (!marked.scan.error && !marked.listed) { // changed while read: read again, each line hashed in turn
            plan.storeDamaged.clear();
            known_ = KnownEntries();
            std::vector<std::pair<std::size_t, std::string>> listed;
            marked.scan = vault::scanRecords(directory, key_, [&](const vault::StoreLine& line) {
                if (line.fault != vault::RecordFault::None) {
                    plan.storeDamaged.push_back({line.number, line.fault, line.bytes.empty()});
                    return true;
                }
                if (!sought.empty())
                    if (std::string removal = vault::removalOf(line.bytes); sought.contains(removal))
                        listed.emplace_back(line.number, std::move(removal));
                known_.add(line.bytes, std::move(line.pieces));
                return true;
            });
            takeOutListed(listed, copies, plan);
        } else if (marked.listed) {
            takeOutListed(*marked.listed, copies, plan);
            plan.storeMark = std::move(marked.mark);
        }
        if (marked.scan.error && marked.scan.error != std::errc::no_such_file_or_directory)
            plan.storeError = marked.scan.error;
        plan.storeEntries = known_.size() + plan.takenOut.size();
    }

    CopyMerge mergeCopy(const CopyFile& copy, MergePlan& plan)
    {
        CopyMerge merged;
        cursor_ = 0;
        if (store_ && identityOf(copy.directory, copy.name) == store_) {
            merged.verdict = CopyMerge::Verdict::TheStore;
            return merged;
        }
        std::size_t authenticationFailures = 0;
        const vault::StoreScan scan = vault::scanLines(copy.directory, copy.name, [&](const vault::RecordLine& line) {
            const vault::RecordFault fault = judgeLine(line, merged, plan);
            if (fault != vault::RecordFault::None)
                merged.damaged.push_back({line.number, fault, line.bytes.empty()});
            authenticationFailures += fault == vault::RecordFault::AuthenticationFailed;
            return merged.verdict == CopyMerge::Verdict::Merged;
        });
        merged.entries = scan.lines;
        merged.tailSize = scan.tailSize;
        if (scan.error) {
            merged.verdict = CopyMerge::Verdict::Unreadable;
            merged.error = scan.error;
        } else if (merged.verdict == CopyMerge::Verdict::Merged && !merged.damaged.empty()) {
            const bool noneOpens = merged.damaged.size() == merged.entries;
            // Only a record sealed under another key fails at its authentication alone.
            merged.verdict = !noneOpens                   ? CopyMerge::Verdict::Damaged
                : authenticationFailures > 0              ? CopyMerge::Verdict::OtherKey
                                                          : CopyMerge::Verdict::NotAStore;
        }
        return merged;
    }

private:
    // Whether the entry of the listed line `removal` has a version left without
    // it: it was removed, or the line that replaced it (followed while that one
    // left too) is `present`, or `copies` hold it (read only when needed).
    bool supersededOnce(const std::string& removal, const std::unordered_set<std::string>& present,
                        const std::unordered_set<std::string>* inCopies) const
    {
        std::string hash = removal;
        for (int step = 0; step < 64; ++step) { // a chain longer than that is a loop
            const auto next = replacedBy_ ? replacedBy_->find(hash) : decltype(replacedBy_->find(hash)){};
            if (!replacedBy_ || next == replacedBy_->end())
                return true; // a removal
            if (present.contains(next->second) || (inCopies && inCopies->contains(next->second)))
                return true;
            if (!removed_->contains(next->second))
                return false;
            hash = next->second;
        }
        return false;
    }

    // The removalOf of each line of `copies` that is one of `wanted`.
    static std::unordered_set<std::string> hashesInCopies(const std::vector<CopyFile>& copies,
                                                          const std::unordered_set<std::string>& wanted)
    {
        std::unordered_set<std::string> found;
        for (const CopyFile& copy : copies)
            static_cast<void>(vault::scanLines(copy.directory, copy.name, [&](const vault::RecordLine& line) {
                if (!line.tooLong)
                    if (std::string hash = vault::removalOf(line.bytes); wanted.contains(hash))
                        found.insert(std::move(hash));
                return true;
            }));
        return found;
    }

    // Takes the known entries of the store's `listed` lines (scanRecordsMarked's,
    // with the lines that replaced listed ones) out, but for one whose entry would
    // be left with no version. The store's lines are its known entries and its
    // damaged lines, in order.
    void takeOutListed(const std::vector<std::pair<std::size_t, std::string>>& hashed,
                       const std::vector<CopyFile>& copies, MergePlan& plan)
    {
        std::unordered_set<std::string> present;
        std::vector<std::pair<std::size_t, std::string>> listed;
        for (const auto& [number, hash] : hashed) {
            if (removed_ && removed_->contains(hash))
                listed.emplace_back(number, hash);
            else
                present.insert(hash);
        }
        std::optional<std::unordered_set<std::string>> inCopies;
        std::vector<std::size_t> indices;
        for (const auto& [number, removal] : listed) {
            const auto damaged = std::lower_bound(plan.storeDamaged.begin(), plan.storeDamaged.end(), number,
                                                  [](const vault::DamagedLine& line, std::size_t n) { return line.number < n; });
            if (damaged != plan.storeDamaged.end() && damaged->number == number)
                continue; // a damaged line, told as such
            if (!supersededOnce(removal, present, inCopies ? &*inCopies : nullptr)) {
                if (!inCopies) {
                    std::unordered_set<std::string> wanted;
                    for (const auto& [old, next] : *replacedBy_)
                        wanted.insert(next);
                    inCopies = hashesInCopies(copies, wanted);
                }
                if (!supersededOnce(removal, present, &*inCopies))
                    continue;
            }
            const std::size_t index = number - 1 - static_cast<std::size_t>(damaged - plan.storeDamaged.begin());
            indices.push_back(index);
            plan.takenOut.push_back(number);
            std::string next;
            if (const auto found = replacedBy_ ? replacedBy_->find(removal) : decltype(replacedBy_->find(removal)){};
                replacedBy_ && found != replacedBy_->end())
                next = found->second;
            plan.takenOutFor.push_back(std::move(next));
            if (told_.insert(removal).second)
                plan.notBroughtBack.emplace_back(known_.service(index), known_.login(index));
        }
        known_.removeAt(indices);
    }

    // Whether `line` is on the list of removals; the first time one is, its entry
    // goes to the plan's notBroughtBack.
    bool isRemoved(std::string_view line, const vault::Pieces& pieces, MergePlan& plan)
    {
        if (!removed_ || removed_->empty()) // hashing every line is a good part of a merge's time
            return false;
        std::string removal = vault::removalOf(line);
        if (!removed_->contains(removal))
            return false;
        if (told_.insert(std::move(removal)).second)
            plan.notBroughtBack.emplace_back(piece(pieces, 0), piece(pieces, 1));
        return true;
    }

    // Judges one line of a copy into `merged`, planning it into the plan's records
    // when it is new; the fault of a line that does not decode.
    vault::RecordFault judgeLine(const vault::RecordLine& line, CopyMerge& merged, MergePlan& plan)
    {
        if (line.tooLong)
            return vault::RecordFault::TooLong;
        if (foundNearCursor(line.bytes)) {
            ++merged.present;
            return vault::RecordFault::None;
        }
        vault::RecordFault fault = decoder_.decode(line.bytes, pieces_);
        const bool underOtherKey = fault == vault::RecordFault::AuthenticationFailed && otherDecoder_
            && otherDecoder_->decode(line.bytes, pieces_) == vault::RecordFault::None;
        if (underOtherKey)
            fault = vault::RecordFault::None;
        if (fault != vault::RecordFault::None)
            return fault;
        if (const auto index = known_.findEntry(pieces_, sameName_)) {
            ++merged.present;
            cursor_ = *index + 1;
            return fault;
        }
        if (isRemoved(line.bytes, pieces_, plan)) {
            ++merged.removed;
            return fault;
        }
        std::string record = underOtherKey ? sealAnew(key_, pieces_) : std::string(line.bytes);
        if (record.empty()) {
            merged.verdict = CopyMerge::Verdict::SealingFailed;
            return fault;
        }
        if (!sameName_.empty())
            merged.conflicts.push_back({sameName_, known_.size() + 1, std::string(piece(pieces_, 0)),
                                        std::string(piece(pieces_, 1))});
        known_.add(record, std::move(pieces_));
        plan.records.push_back(std::move(record));
        ++merged.added;
        return fault;
    }

    // Whether `line` is the line of a known entry at the cursor or a few after it,
    // and then moves the cursor past it. A copy and the store keep the lines they
    // share in the same order, apart from those removed or changed in place on one
    // side: most lines of a copy are found here without decoding. Any other line is
    // decoded and found by its pieces, which also brings the cursor back in step.
    bool foundNearCursor(std::string_view line)
    {
        const std::size_t end = std::min(known_.size(), cursor_ + lookAhead);
        for (std::size_t index = cursor_; index < end; ++index)
            if (known_.lineIs(index, line)) {
                cursor_ = index + 1;
                return true;
            }
        return false;
    }

    static constexpr std::size_t lookAhead = 16;

    const vault::VaultKey& key_;
    vault::RecordDecoder decoder_;
    std::optional<vault::RecordDecoder> otherDecoder_;
    vault::Pieces pieces_;
    std::vector<std::size_t> sameName_;
    KnownEntries known_;
    std::size_t cursor_ = 0; // the known entry where the next line of a copy is looked for first
    std::optional<FileIdentity> store_;
    const std::unordered_set<std::string>* removed_;
    const std::unordered_map<std::string, std::string>* replacedBy_;
    std::unordered_set<std::string> told_; // removals already in notBroughtBack
};

} // namespace

bool MergePlan::refused() const
{
    return storeError || !storeDamaged.empty()
        || std::any_of(copies.begin(), copies.end(),
                       [](const CopyMerge& copy) { return copy.verdict != CopyMerge::Verdict::Merged; });
}

MergePlan planMerge(const vault::Directory& directory, const vault::VaultKey& key, const vault::VaultKey* otherKey,
                    const std::vector<CopyFile>& copies, const std::unordered_set<std::string>* removed,
                    const std::unordered_map<std::string, std::string>* replacedBy)
{
    MergePlan plan;
    Planner planner(key, otherKey, removed, replacedBy);
    planner.readStore(directory, copies, plan);
    if (plan.refused())
        return plan;
    for (const CopyFile& copy : copies)
        plan.copies.push_back(planner.mergeCopy(copy, plan));
    return plan;
}

std::string notBroughtBackText(std::string_view service, std::string_view login)
{
    return std::string("Запись «").append(service).append("» (логин «").append(login).append("») удалена и не возвращена.");
}

std::string conflictText(const MergePlan& plan, const MergeConflict& conflict, std::string_view service,
                         std::string_view login)
{
    const auto numbersOf = [](const MergeConflict& one) {
        std::vector<std::size_t> numbers = one.others;
        numbers.push_back(one.number);
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    // The last conflict of this service and login counts every entry of theirs: each names all before it.
    const MergeConflict* last = &conflict;
    for (const CopyMerge& copy : plan.copies)
        for (const MergeConflict& other : copy.conflicts)
            if (other.service == conflict.service && other.login == conflict.login && other.number > last->number)
                last = &other;
    const std::vector<std::size_t> numbers = numbersOf(conflict);
    const std::vector<std::size_t> all = numbersOf(*last);
    std::vector<std::size_t> places;
    for (const std::size_t number : numbers)
        places.push_back(std::size_t(std::lower_bound(all.begin(), all.end(), number) - all.begin()) + 1);
    return "Конфликт: записи " + wording::numberList(numbers) + ", сервис «" + std::string(service) + "», логин «"
        + std::string(login) + "»: пароли различаются; в списке это " + wording::placesAmongNamesakes(places, all.size()) + ".";
}

} // namespace housekeeping
