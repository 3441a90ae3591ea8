// Invariant: a write never drops a HASH that holds a sealed line younger than 30
// days, nor the bare form of a HASH it keeps; every line it writes is in a form
// the reader takes.
#include "vault/bin_file.h"

#include "files/conflict_copies.h"
#include "files/cut_points.h"
#include "files/errors.h"
#include "files/secure.h"
#include "vault/bin.h"
#include "vault/record.h"
#include "vault/removals.h"
#include "vault/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <unordered_set>

namespace vault {

namespace {

// Turns the bin's lines into a BinState and back, and carries out the reads, writes and undoing of
// the file. Reading runs through forEachLine, parse and fold, which sorts bare lines, events and
// pairs into the state; the pairs take effect only in followAnew, so it runs after everything is
// folded in. A write takes BinLock, folds the current bytes, applies the change, follows the
// pairs, tidies, and replaces the file with text(). hashes_ and order_ name the same HASHes and
// must change together. BinUndo carries the bytes from before and after a write, so that undoBin
// can tell whether the bin is still the one that write left.
constexpr std::size_t hashDigits = 64;

// Null means the system clock; see binNow.
std::int64_t (*binClock)() = nullptr;

// Lower case only: a HASH is compared as text everywhere, so one spelled in capitals would be
// another key.
bool isHash(std::string_view text)
{
    return text.size() == hashDigits && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Checks the shape only, an even number of hex digits of either case within maxRecordSize; whether
// the line opens under a key is not known here.
bool isSealedLine(std::string_view text)
{
    return !text.empty() && text.size() <= maxRecordSize && text.size() % 2 == 0
        && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

// The next field of `rest` up to a space or its end; `rest` moves past it.
std::string_view field(std::string_view& rest)
{
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    // Only one space is skipped, so two in a row give an empty field next, which parse then
    // refuses as a time or a HASH.
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    return word;
}

struct ParsedLine {
    std::string_view hash;
    bool bare = false;
    BinEvent event;
};

// `parsed.hash` is a view into `text`, which must outlive it; the event's strings are copies.
// After false, `parsed` may be half filled and must not be used.
bool parse(std::string_view text, ParsedLine& parsed)
{
    std::string_view rest = text;
    parsed.hash = field(rest);
    if (!isHash(parsed.hash))
        return false;
    // A bare line is the HASH and nothing else. With a space after it the text has 65 characters,
    // goes on, and fails for want of a time.
    if (text.size() == hashDigits) {
        parsed.bare = true;
        return true;
    }
    const std::string_view kind = field(rest);
    const std::string_view time = field(rest);
    // At most 18 digits always fit in an int64_t, so from_chars below cannot overflow and its
    // result needs no check. Digits only also rules out a sign.
    if (time.empty() || time.size() > 18 || time.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    std::from_chars(time.data(), time.data() + time.size(), parsed.event.time);
    if (kind == "restored") {
        parsed.event.kind = BinKind::Restored;
        // field swallows the space it stops at, so "HASH restored 17 " leaves `rest` empty just as
        // the form without the last space does; only text.back() tells them apart.
        return text.back() != ' ' && rest.empty();
    }
    if (kind == "anew") {
        parsed.event.kind = BinKind::Anew;
        parsed.event.next = field(rest);
        return isHash(parsed.event.next) && text.back() != ' ' && rest.empty();
    }
    if (kind == "changed") {
        parsed.event.kind = BinKind::Changed;
        const std::string_view next = field(rest);
        if (!isHash(next))
            return false;
        parsed.event.next = next;
    } else if (kind == "removed") {
        parsed.event.kind = BinKind::Removed;
    } else {
        return false;
    }
    // The sealed line is optional, since it is dropped with time while the event stays. Whatever
    // is left must be one sealed line: a further space in it fails isSealedLine.
    if (text.back() == ' ' || (!rest.empty() && !isSealedLine(rest)))
        return false;
    parsed.event.line = rest;
    return true;
}

// The sealed line is left out on purpose: an event whose line was dropped is still the same event
// as the one that holds it.
bool sameEvent(const BinEvent& a, const BinEvent& b) { return a.kind == b.kind && a.time == b.time && a.next == b.next; }

std::string_view kindWord(BinKind kind)
{
    switch (kind) {
    case BinKind::Removed: return "removed";
    case BinKind::Changed: return "changed";
    case BinKind::Restored: return "restored";
    case BinKind::Anew: return "anew";
    }
    return {};
}

void appendEvent(std::string& out, const std::string& hash, const BinEvent& event)
{
    out.append(hash).append(" ").append(kindWord(event.kind)).append(" ").append(std::to_string(event.time));
    if (event.kind == BinKind::Changed)
        out.append(" ").append(event.next);
    if (!event.line.empty())
        out.append(" ").append(event.line);
    out.push_back('\n');
}

// Measures by building the same lines text() writes for this HASH, so tidy's count cannot drift
// from the real size. A change to the form in one must be made in the other.
std::size_t hashTextSize(const std::string& hash, const BinHash& held)
{
    std::string text;
    if (held.bare)
        text.append(hash).push_back('\n');
    for (const BinEvent& event : held.events)
        appendEvent(text, hash, event);
    return text.size();
}

bool holdsLine(const BinHash& held)
{
    return std::any_of(held.events.begin(), held.events.end(), [](const BinEvent& event) { return !event.line.empty(); });
}

// A file that is not there is no error here, since a missing bin counts as empty.
std::error_code readBounded(const Directory& directory, const std::string& name, std::string& content)
{
    const std::error_code error = readRegularFile(directory, name, static_cast<std::size_t>(maxBinSize), content);
    if (error == std::errc::file_too_large)
        return Error::BinTooLarge;
    return error == std::errc::no_such_file_or_directory ? std::error_code{} : error;
}

// Calls `take` with each line of `content` and its number; the bytes after the last LF are a line cut short.
template <class Take>
void forEachLine(std::string_view content, Take&& take)
{
    std::size_t number = 1;
    for (std::size_t start = 0, end = 0; start < content.size(); start = end + 1, ++number) {
        end = content.find('\n', start);
        if (end == std::string_view::npos) {
            take(number, std::string_view{}, false); // torn: in no form
            return;
        }
        take(number, content.substr(start, end - start), true);
    }
}

// Opens the bin for its lock, creating it empty (never through a link) when it is
// not there and `create` allows; `created` says whether it did.
std::error_code openBin(const FileLocation& bin, bool create, Descriptor& file, bool& created)
{
    created = false;
    struct stat info {};
    std::error_code error = openRegularFile(bin.directory, bin.name, O_RDWR, file, info);
    // Without `create` a missing bin is returned as the error it is; a bin that is there must also
    // be writable before it is used.
    if (error != std::errc::no_such_file_or_directory || !create)
        return error ? error : checkWritable(info);
    file.reset(::openat(bin.directory.fd(), bin.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        privateFileMode));
    if (file.get() < 0)
        return lastError(); // EEXIST: another writer made it meanwhile
    created = true;
    // Syncs the directory so that the new name itself outlasts a crash, not only the file.
    bin.directory.sync();
    return {};
}

// Whether the name still leads to the open file: another writer may have replaced it before the lock was ours.
bool stillNamed(const FileLocation& bin, int fd)
{
    // Flag 0 follows a link, so this compares the file the name finally leads to. Device and inode
    // together identify it, and a failed call counts as no, which makes BinLock::take try again.
    struct stat named {};
    struct stat open {};
    return ::fstatat(bin.directory.fd(), bin.name.c_str(), &named, 0) == 0 && ::fstat(fd, &open) == 0
        && named.st_ino == open.st_ino && named.st_dev == open.st_dev;
}

// The whole of the open bin `fd`, refused past maxBinSize.
std::error_code readOpenBin(int fd, SecureString& content)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return lastError();
    if (info.st_size > maxBinSize)
        return Error::BinTooLarge;
    return readWhole(fd, static_cast<std::size_t>(info.st_size), content);
}

std::error_code replaceBin(const FileLocation& bin, std::string_view content)
{
    return replaceFile(bin.directory, bin.name, content, privateFileMode);
}

// Rewrites the open, locked bin `fd` with `change` applied.
std::error_code rewrite(const FileLocation& bin, int fd, const std::function<void(BinState&)>& change, BinUndo& undo)
{
    // The old bytes go straight into `undo`, as undoBin needs them exactly, not as the state would
    // write them.
    if (std::error_code error = readOpenBin(fd, undo.before))
        return error;
    BinState state;
    // Lines in no form do not enter the state, so the new text leaves them out.
    state.fold(undo.before);
    change(state);
    // Runs after `change`, so that pairs it added are followed in the same write, and before tidy,
    // so that the size is that of the moved HASHes.
    state.followAnew();
    if (!state.tidy(binNow()))
        return Error::BinTooLarge;
    undo.after = state.text();
    return replaceBin(bin, undo.after);
}

// Takes away the bin, which holds nothing that was there before.
void removeBin(const FileLocation& bin)
{
    beforeFileCall(FileCall::Unlink);
    if (::unlinkat(bin.directory.fd(), bin.name.c_str(), 0) == 0)
        bin.directory.sync();
}

} // namespace

bool BinState::wellFormed(std::string_view line)
{
    ParsedLine parsed;
    return parse(line, parsed);
}

// The one place a HASH enters the state. It keeps order_ in step with hashes_, on which text() and
// tidy depend: they look up each name of order_ with at(), which throws when it is missing.
BinHash& BinState::at(const std::string& hash)
{
    auto [place, added] = hashes_.try_emplace(hash);
    if (added)
        order_.push_back(hash);
    return place->second;
}

void BinState::add(const std::string& hash, bool bare, BinEvent event)
{
    BinHash& held = at(hash);
    held.bare = held.bare || bare;
    for (BinEvent& known : held.events)
        if (sameEvent(known, event)) {
            // With "HASH removed 17 LINE" held, folding in "HASH removed 17" clears LINE. The
            // other way round nothing comes back, so the result is the same whichever side is read
            // first.
            if (event.line.empty()) // a line dropped on one side is dropped
                known.line.clear();
            return;
        }
    // upper_bound puts an event after those of the same time: into times 5, 7, 7 a new 7 goes last
    // and a 6 goes second. The events stay sorted, which latest() needs to take the last one.
    const auto after = std::upper_bound(held.events.begin(), held.events.end(), event.time,
                                        [](std::int64_t time, const BinEvent& known) { return time < known.time; });
    held.events.insert(after, std::move(event));
}

void BinState::addBare(const std::string& hash) { at(hash).bare = true; }

void BinState::addAnew(BinAnew anew)
{
    // The time is not part of the key, so a pair met again with another time keeps its first one.
    if (anewSeen_.insert(anew.old + ' ' + anew.next).second)
        anew_.push_back(std::move(anew));
}

// The arguments must not refer to strings inside hashes_ or order_, because `from` is erased from
// both before the work is done. followAnew passes strings of anew_, which stay put.
void BinState::moveHash(const std::string& from, const std::string& to, const std::string& line)
{
    const auto found = hashes_.find(from);
    if (found == hashes_.end() || from == to)
        return;
    // Taken out before at(to) is called: that may insert and rehash, after which `found` would no
    // longer be valid.
    BinHash moved = std::move(found->second);
    hashes_.erase(found);
    std::erase(order_, from);
    BinHash& held = at(to);
    held.bare = held.bare || moved.bare;
    for (BinEvent& event : moved.events) {
        // Remembered before the line is overwritten. With an empty `line`, an event that held a
        // sealed line would otherwise look like one whose line was forgotten, and would clear its
        // twin's line below.
        const bool sealed = !event.line.empty();
        event.line = sealed ? line : std::string();
        // The twin is looked for here and not left to add, which would take the emptied line for a
        // dropped one and clear the twin's.
        const auto twin = std::find_if(held.events.begin(), held.events.end(),
                                       [&](const BinEvent& known) { return sameEvent(known, event); });
        if (twin == held.events.end())
            add(to, false, std::move(event));
        else if (!sealed) // forgotten or expired on one side: so on both
            twin->line.clear();
    }
}

void BinState::followAnew()
{
    if (anew_.empty())
        return;
    std::vector<const BinAnew*> byTime;
    std::unordered_map<std::string_view, const std::string*> nextOf;
    for (const BinAnew& anew : anew_) {
        byTime.push_back(&anew);
        // emplace keeps the first NEXT met for an OLD. The keys and pointers lead into anew_,
        // which must not change until this method ends.
        nextOf.emplace(anew.old, &anew.next);
    }
    // Oldest first lets a chain run through in one pass: with A to B at 10 and B to C at 20, what
    // A holds reaches B and then C. In the other order it would stop at B.
    std::stable_sort(byTime.begin(), byTime.end(), [](const BinAnew* a, const BinAnew* b) { return a->time < b->time; });
    for (const BinAnew* anew : byTime)
        if (hashes_.contains(anew->old))
            moveHash(anew->old, anew->next, {});
    for (auto& [hash, held] : hashes_)
        for (BinEvent& event : held.events)
            for (std::size_t step = 0; !event.next.empty() && step < byTime.size(); ++step) {
                const auto next = nextOf.find(event.next);
                if (next == nextOf.end())
                    break;
                event.next = *next->second;
            }
}

void BinState::fold(std::string_view content, std::vector<std::size_t>* damaged)
{
    forEachLine(content, [&](std::size_t number, std::string_view text, bool whole) {
        ParsedLine parsed;
        if (!whole || !parse(text, parsed)) {
            if (damaged)
                damaged->push_back(number);
            return;
        }
        // A pair is only stored here, not applied: the HASH it names may come in a later line or
        // another copy.
        if (parsed.bare)
            addBare(std::string(parsed.hash));
        else if (parsed.event.kind == BinKind::Anew)
            addAnew({std::string(parsed.hash), parsed.event.time, std::move(parsed.event.next)});
        else
            add(std::string(parsed.hash), false, std::move(parsed.event));
    });
}

// The events and the bare form stay, so the HASH is still listed as before; only its content is
// gone.
void BinState::forget(const std::string& hash)
{
    if (const auto found = hashes_.find(hash); found != hashes_.end())
        for (BinEvent& event : found->second.events)
            event.line.clear();
}

bool BinState::tidy(std::int64_t now, std::size_t reserved)
{
    // An age of exactly binKeepSeconds is still kept, and so is a time ahead of `now`.
    std::erase_if(anew_, [&](const BinAnew& anew) { return now - anew.time > binKeepSeconds; });
    // This comes to 156 bytes. A pair with an 18-digit time takes 154, so the estimate does not
    // fall short for any time parse accepts.
    const std::size_t anewLine = 2 * hashDigits + 28; // "OLD anew TIME NEXT" and its LF, about
    std::size_t size = reserved + anew_.size() * anewLine;
    for (auto& [hash, held] : hashes_) {
        for (BinEvent& event : held.events)
            if (now - event.time > binKeepSeconds)
                event.line.clear();
        size += hashTextSize(hash, held);
    }
    // Compaction starts above half the limit but goes down to a quarter, so that the writes that
    // follow have room before it is needed again.
    if (size <= static_cast<std::size_t>(maxBinSize / 2))
        return true;
    // The HASHes no window or command can show any more, those that left longest ago (or at no known time) first.
    std::vector<std::pair<std::int64_t, const std::string*>> spent;
    // HASHes that still hold a sealed line are never candidates, whatever the size; this is what
    // keeps the file's invariant. Those without events get -1 and so go first.
    for (const std::string& hash : order_)
        if (const BinHash& held = hashes_.at(hash); !holdsLine(held))
            spent.emplace_back(held.events.empty() ? -1 : held.events.back().time, &hash);
    std::stable_sort(spent.begin(), spent.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::unordered_set<std::string> dropped;
    for (const auto& [time, hash] : spent) {
        if (size <= static_cast<std::size_t>(maxBinSize / 4))
            break;
        size -= hashTextSize(*hash, hashes_.at(*hash));
        // Copied, because the pointers in `spent` lead into order_, whose strings are moved about
        // when it is erased from below.
        dropped.insert(*hash);
    }
    for (const std::string& hash : dropped)
        hashes_.erase(hash);
    std::erase_if(order_, [&](const std::string& hash) { return dropped.contains(hash); });
    if (size > static_cast<std::size_t>(maxBinSize / 4)) { // then the pairs of the oldest changes
        // Newest first, so that resize cuts the oldest off the end.
        std::stable_sort(anew_.begin(), anew_.end(), [](const BinAnew& a, const BinAnew& b) { return a.time > b.time; });
        // Rounded up to whole pairs: 400 bytes too many give 400 / 156 + 1 = 3 pairs. The min
        // keeps it to the pairs there are.
        const std::size_t drop = std::min(anew_.size(), (size - static_cast<std::size_t>(maxBinSize / 4)) / anewLine + 1);
        anew_.resize(anew_.size() - drop);
        size -= drop * anewLine;
    }
    // What is left may be mostly sealed lines, which cannot be dropped, so here the full limit
    // counts and not the quarter.
    return size <= static_cast<std::size_t>(maxBinSize);
}

std::int64_t BinState::eventTime(const std::string& hash, std::int64_t now) const
{
    const auto found = hashes_.find(hash);
    const BinEvent* last = found == hashes_.end() ? nullptr : latest(found->second);
    // With the last event at 100, a new one at 100 gets 101, and at 105 it gets 105. A clock that
    // was set back still gives a later time than the last event.
    return last ? std::max(now, last->time + 1) : now;
}

const BinEvent* BinState::latest(const BinHash& held) const
{
    return held.events.empty() ? nullptr : &held.events.back();
}

bool BinState::listed(const BinHash& held) const
{
    const BinEvent* last = latest(held);
    // A HASH without its bare form is not listed, whatever its events; a bare one with no events
    // is.
    return held.bare && (!last || last->kind != BinKind::Restored);
}

std::string BinState::text() const
{
    std::string out;
    // Goes by order_ and not by the map, whose order is unspecified, so that lines keep their
    // places from one write to the next.
    for (const std::string& hash : order_) {
        const BinHash& held = hashes_.at(hash);
        if (held.bare)
            out.append(hash).push_back('\n');
        for (const BinEvent& event : held.events)
            appendEvent(out, hash, event);
    }
    for (const BinAnew& anew : anew_)
        appendAnewLine(out, anew.old, anew.time, anew.next);
    return out;
}

void appendAnewLine(std::string& out, std::string_view old, std::int64_t time, std::string_view next)
{
    out.append(old).append(" anew ").append(std::to_string(time)).append(" ").append(next).push_back('\n');
}

std::int64_t binNow() { return binClock ? binClock() : static_cast<std::int64_t>(std::time(nullptr)); }

void setBinClock(std::int64_t (*clock)()) { binClock = clock; }

FileLocation binLocation(const Directory& directory)
{
    FileLocation bin = locateFile(directory, storeName);
    // An error from locateFile stays in the result, which callers must check before they use the
    // name.
    bin.name.append(removalsSuffix);
    return bin;
}

BinFiles readBinFiles(const Directory& directory, BinState& state)
{
    BinFiles files;
    const FileLocation bin = binLocation(directory);
    files.name = bin.name;
    std::string content;
    if ((files.error = bin.error) || (files.error = readBounded(bin.directory, bin.name, content)))
        return files;
    state.fold(content, &files.damaged);
    // Holds views into `content`, which is why the copies are read into a string of their own.
    std::unordered_set<std::string_view> own;
    forEachLine(content, [&](std::size_t, std::string_view line, bool whole) {
        if (whole)
            own.insert(line);
    });
    const ConflictCopies copies = findConflictCopies(bin.directory, bin.name);
    if ((files.error = copies.error))
        return files;
    std::string copy;
    for (const std::string& name : copies.files) {
        if ((files.error = readBounded(bin.directory, name, copy)))
            return files;
        forEachLine(copy, [&](std::size_t, std::string_view line, bool whole) {
            // Compared as text, before any pair is followed. A line that two copies have and the
            // bin lacks is listed twice.
            if (whole && !own.contains(line) && BinState::wellFormed(line))
                files.missing.emplace_back(line);
        });
        state.fold(copy);
        files.copies.push_back(name);
    }
    // Only after the last copy, since a pair in one file may move a HASH that another holds. An
    // early return on an error leaves the state without this step.
    state.followAnew();
    return files;
}

std::error_code BinLock::take(const Directory& directory, bool create)
{
    location_ = binLocation(directory);
    if (location_.error)
        return location_.error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The old lock was taken on the descriptor that openBin is about to replace, so it goes
        // first.
        lock_.reset();
        std::error_code error = openBin(location_, create, file_, made_);
        // Another writer created the bin between the two opens; the next attempt finds it there.
        if (error == std::errc::file_exists)
            continue;
        if (error)
            return error;
        lock_.emplace(file_.get(), LOCK_EX);
        if (lock_->error())
            return lock_->error();
        // If the name now leads to another file, the lock is on one that nobody will read again,
        // so both are taken anew. made_ is then set afresh too.
        if (stillNamed(location_, file_.get()))
            return {};
    }
    return std::make_error_code(std::errc::resource_unavailable_try_again);
}

std::error_code updateBin(const Directory& directory, const std::function<void(BinState&)>& change, BinUndo* undo)
{
    BinLock bin;
    if (const std::error_code error = bin.take(directory))
        return error;
    BinUndo written{bin.made(), {}, {}};
    const std::error_code error = rewrite(bin.location(), bin.fd(), change, written);
    // The empty file was made only to have something to lock, so a failed write takes it away
    // while the lock is still held.
    if (error && bin.made())
        removeBin(bin.location());
    if (undo)
        *undo = std::move(written);
    return error;
}

std::error_code undoBin(const Directory& directory, const BinUndo& undo)
{
    BinLock bin;
    // Does not create: a bin that has gone since is an error, not something to put back.
    if (const std::error_code error = bin.take(directory, false))
        return error;
    SecureString now;
    if (std::error_code error = readOpenBin(bin.fd(), now))
        return error;
    // Anything but the exact bytes of that write means that someone wrote since, and putting
    // `before` back would lose their lines.
    if (std::string_view(now) != undo.after)
        return std::make_error_code(std::errc::resource_unavailable_try_again); // another directory's writer, through a link
    if (!undo.created)
        return replaceBin(bin.location(), undo.before);
    removeBin(bin.location());
    return {};
}

} // namespace vault
