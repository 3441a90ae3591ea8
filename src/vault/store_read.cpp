// Reading the store. Invariant: every line ended by an LF is shown once, in
// file order, with its entry or the reason it has none; the bytes after the last
// LF are a save cut short, never an entry; a reader changes nothing, and holds a
// shared lock, so no append is half-done under it.

#include "files/errors.h"
#include "files/file_access.h"
#include "vault/parallel.h"
#include "vault/removals.h"
#include "vault/store.h"
#include "vault/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace vault {

namespace {

// Reads in chunks into one reused buffer, so that a large store costs no more
// fresh memory than one chunk and the longest line.
constexpr std::size_t chunkSize = 1 << 20;

// Splits the bytes `read(into, room)` gives (the bytes read, 0 at the end, or -1
// with errno set) into lines, and shows each to `show(number, bytes, tooLong)`
// until it returns false. A line too long to hold is shown once, without its bytes.
template <class Read, class Show>
StoreScan splitLines(Read&& read, std::size_t sizeHint, Show&& show)
{
    StoreScan scan;
    // The longest line a store may hold: one record and its LF.
    constexpr std::size_t maxBuffer = maxRecordSize + 1;
    // Small stores need no more than their size (one spare byte shows the end).
    std::vector<char> buffer(std::min(chunkSize, sizeHint + 1));
    std::size_t filled = 0;
    bool skipping = false; // inside a line too long to hold, up to its LF
    for (;;) {
        if (filled == buffer.size()) {
            if (buffer.size() >= maxBuffer) {
                if (!show(++scan.lines, std::string_view(), true))
                    return scan;
                skipping = true;
                filled = 0;
            } else {
                buffer.resize(std::min(2 * buffer.size(), maxBuffer));
            }
        }
        const ssize_t n = read(buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            scan.error = lastError();
            return scan;
        }
        if (n == 0)
            break;

        const std::size_t end = filled + static_cast<std::size_t>(n);
        std::size_t start = 0;
        while (const void* lf = std::memchr(buffer.data() + filled, '\n', end - filled)) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer.data());
            if (skipping) {
                skipping = false;
            } else {
                if (!show(++scan.lines, std::string_view(buffer.data() + start, at - start), false))
                    return scan;
            }
            start = at + 1;
            filled = start;
        }
        if (skipping) {
            filled = 0;
            continue;
        }
        std::memmove(buffer.data(), buffer.data() + start, end - start);
        filled = end - start;
    }
    scan.tailSize = skipping ? 0 : filled;
    return scan;
}

// The store reader proper, over any source of bytes (see splitLines).
template <class Read>
StoreScan decodeLines(Read&& read, std::size_t sizeHint, const VaultKey& key,
                      const std::function<bool(const StoreLine&)>& visit)
{
    RecordDecoder decoder(key);
    Pieces pieces;
    return splitLines(read, sizeHint, [&](std::size_t number, std::string_view bytes, bool tooLong) {
        const RecordFault fault = tooLong ? RecordFault::TooLong : decoder.decode(bytes, pieces);
        return visit(StoreLine{number, bytes, fault, pieces});
    });
}

// Runs `scan(read, size)` over the file `name`, opened and read under a shared lock.
template <class Scan>
StoreScan scanFile(const Directory& directory, const std::string& name, Scan&& scan)
{
    StoreScan result;
    Descriptor file;
    struct stat info {};
    if ((result.error = openRegularFile(directory, name, O_RDONLY, file, info)))
        return result;
    const FileLock lock(file.get(), LOCK_SH);
    if ((result.error = lock.error()))
        return result;
    const int fd = file.get();
    return scan([fd](char* into, std::size_t room) { return ::read(fd, into, room); },
                static_cast<std::size_t>(info.st_size));
}

// A read of `fd` from its start with pread, which leaves the file offset to other readers.
auto readFrom(int fd)
{
    return [fd, offset = off_t(0)](char* into, std::size_t room) mutable {
        const ssize_t n = ::pread(fd, into, room, offset);
        offset += n > 0 ? n : 0;
        return n;
    };
}

} // namespace

MarkedScan scanRecordsMarked(const Directory& directory, const VaultKey& key,
                             const std::unordered_set<std::string>& removals,
                             const std::function<bool(const StoreLine&)>& visit)
{
    MarkedScan result;
    Descriptor file;
    struct stat before {};
    if ((result.scan.error = openRegularFile(directory, storeName, O_RDONLY, file, before)))
        return result;
    const FileLock lock(file.get(), LOCK_SH);
    if ((result.scan.error = lock.error()))
        return result;
    if (::fstat(file.get(), &before) != 0) { // the file may have changed before the lock was ours
        result.scan.error = lastError();
        return result;
    }
    const auto size = static_cast<std::size_t>(before.st_size);
    MarkDigest digest;
    StoreScan hashed;
    std::vector<std::pair<std::size_t, std::string>> listed;
    // One reading for both hashes: a third thread would read the store once more for no core of its own.
    runAtOnce({[&] { result.scan = decodeLines(readFrom(file.get()), size, key, visit); },
               [&] {
                   hashed = splitLines(readFrom(file.get()), size, [&](std::size_t number, std::string_view bytes, bool tooLong) {
                       // A line too long to hold is not a record, and leaves the mark untaken.
                       if (tooLong || !digest.add(bytes) || !digest.add("\n"))
                           return false;
                       if (!removals.empty())
                           if (std::string removal = removalOf(bytes); removals.contains(removal))
                               listed.emplace_back(number, std::move(removal));
                       return true;
                   });
               }});
    struct stat after {};
    const bool same = ::fstat(file.get(), &after) == 0 && stillAsRead(readMarkOf(before, 0, {}), after);
    if (!same || hashed.error || hashed.lines != result.scan.lines || hashed.tailSize != result.scan.tailSize)
        return result;
    result.listed = std::move(listed);
    std::string hex = digest.finish();
    if (!hex.empty())
        result.mark = readMarkOf(after, after.st_size - static_cast<off_t>(hashed.tailSize), std::move(hex));
    return result;
}

StoreScan scanRecords(const Directory& directory, const VaultKey& key,
                       const std::function<bool(const StoreLine&)>& visit)
{
    return scanFile(directory, storeName,
                    [&](auto&& read, std::size_t size) { return decodeLines(read, size, key, visit); });
}

StoreScan scanLines(const Directory& directory, const std::string& name,
                    const std::function<bool(const RecordLine&)>& visit)
{
    return scanFile(directory, name, [&visit](auto&& read, std::size_t size) {
        return splitLines(read, size, [&visit](std::size_t number, std::string_view bytes, bool tooLong) {
            return visit(RecordLine{number, bytes, tooLong});
        });
    });
}

StoreScan scanRecordRange(int fd, off_t begin, off_t end, const VaultKey& key,
                          const std::function<bool(const StoreLine&)>& visit)
{
    off_t offset = begin;
    return decodeLines(
        [fd, &offset, end](char* into, std::size_t room) {
            const auto size = static_cast<std::size_t>(std::min(static_cast<off_t>(room), end - offset));
            const ssize_t n = size == 0 ? 0 : ::pread(fd, into, size, offset);
            offset += n > 0 ? n : 0;
            return n;
        },
        static_cast<std::size_t>(end - begin), key, visit);
}

StoreScan scanRecordBytes(std::string_view content, const VaultKey& key,
                            const std::function<bool(const StoreLine&)>& visit)
{
    // Handed out in small, uneven pieces, as reads of a file may come.
    std::size_t piece = 1;
    return decodeLines(
        [&content, &piece](char* into, std::size_t room) {
            const std::size_t size = std::min({room, content.size(), piece});
            piece = piece % 4093 + 7;
            std::memcpy(into, content.data(), size);
            content.remove_prefix(size);
            return static_cast<ssize_t>(size);
        },
        content.size(), key, visit);
}

LineIdentity identifyLine(std::size_t number, std::string_view bytes)
{
    // A record's two ends hold its random salt and its authentication tag, which
    // no other sealing repeats: hashing only them leaves an unlock of a large
    // store as fast as a plain read.
    constexpr std::size_t end = 64;
    if (bytes.size() <= 2 * end)
        return {number, bytes.size(), std::hash<std::string_view>{}(bytes)};
    char ends[2 * end];
    std::memcpy(ends, bytes.data(), end);
    std::memcpy(ends + end, bytes.data() + bytes.size() - end, end);
    return {number, bytes.size(), std::hash<std::string_view>{}(std::string_view(ends, sizeof ends))};
}

StoreRead readRecords(const Directory& directory, const VaultKey& key, bool withLines)
{
    StoreRead result;
    RecordFault firstFault = RecordFault::None;
    const StoreScan scan = scanRecords(directory, key, [&](const StoreLine& line) {
        firstFault = line.fault;
        if (line.fault == RecordFault::None) {
            result.entries.push_back(std::move(line.pieces));
            if (withLines)
                result.lines.push_back(identifyLine(line.number, line.bytes));
        }
        return line.fault == RecordFault::None;
    });
    if (scan.error || firstFault != RecordFault::None) {
        result.entries.clear();
        result.lines.clear();
        if (scan.error || firstFault == RecordFault::TooLong) {
            result.outcome = StoreRead::Outcome::Unreadable;
            result.error = scan.error ? scan.error : make_error_code(Error::RecordTooLong);
        } else {
            result.outcome = StoreRead::Outcome::Damaged;
            result.error = make_error_code(Error::DamagedRecord);
        }
        return result;
    }
    result.outcome = StoreRead::Outcome::Ok;
    return result;
}

} // namespace vault
