#include "vault/store.h"

#include "vault/errors.h"
#include "vault/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace vault {

namespace {

// Reads in chunks into one reused buffer, so that a large store costs no more
// fresh memory than one chunk and the longest line.
constexpr std::size_t chunkSize = 1 << 20;

const std::string storeName(storeFileName);

std::error_code lastError() { return {errno, std::generic_category()}; }

// Holds a whole-file lock on an open store for its lifetime: appends exclude
// each other and readers, so that no one sees or undoes another's half-written line.
class FileLock {
public:
    FileLock(int fd, int operation) : fd_(fd)
    {
        while (::flock(fd_, operation) != 0)
            if (errno != EINTR) {
                error_ = lastError();
                return;
            }
    }
    ~FileLock()
    {
        if (!error_)
            ::flock(fd_, LOCK_UN);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    std::error_code error() const { return error_; }

private:
    int fd_;
    std::error_code error_;
};

std::error_code readAt(int fd, char* out, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return {};
}

std::error_code writeAt(int fd, std::string_view data, off_t offset)
{
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return {};
}

// The offset just after the last LF of the first `size` bytes, or 0 when there is none.
std::error_code lineBoundary(int fd, off_t size, off_t& boundary)
{
    char chunk[64 * 1024];
    off_t end = size;
    while (end > 0) {
        const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof chunk));
        const auto length = static_cast<std::size_t>(end - start);
        if (std::error_code error = readAt(fd, chunk, length, start))
            return error;
        if (const void* lf = ::memrchr(chunk, '\n', length)) {
            boundary = start + (static_cast<const char*>(lf) - chunk) + 1;
            return {};
        }
        end = start;
    }
    boundary = 0;
    return {};
}

std::error_code syncFile(int fd) { return ::fsync(fd) == 0 ? std::error_code{} : lastError(); }

// Writes `lines` (whole lines, each ended by its LF) as appendRecord describes.
std::error_code appendLines(const Directory& directory, std::string_view lines)
{
    std::error_code error;
    const Presence presence = presenceOf(directory, storeName, error);
    if (presence == Presence::Unknown)
        return error;
    if (presence == Presence::Missing)
        if ((error = createEmptyFile(directory, storeName, privateFileMode)) && error != std::errc::file_exists)
            return error;

    Descriptor file;
    struct stat info {};
    if ((error = openRegularFile(directory, storeName, O_RDWR, file, info)))
        return error;
    const FileLock lock(file.get(), LOCK_EX);
    if (lock.error())
        return lock.error();
    if (::fstat(file.get(), &info) != 0) // the size may have changed before the lock was ours
        return lastError();
    const off_t size = info.st_size;
    off_t boundary = 0;
    if ((error = lineBoundary(file.get(), size, boundary)))
        return error;
    if (static_cast<std::size_t>(size - boundary) > maxRecordSize)
        return std::make_error_code(std::errc::file_too_large); // no reader accepts such a tail: leave it be
    std::string tail(static_cast<std::size_t>(size - boundary), '\0');
    if ((error = readAt(file.get(), tail.data(), tail.size(), boundary)))
        return error;

    const off_t end = boundary + static_cast<off_t>(lines.size());
    error = writeAt(file.get(), lines, boundary);
    if (!error && end < size && ::ftruncate(file.get(), end) != 0)
        error = lastError();
    if (!error)
        error = syncFile(file.get());
    if (error) {
        // Put every byte back: a torn line would hide all entries from every later read.
        // Each step is tried whatever the others gave; past them there is nothing
        // more to try, and the first error is the one reported.
        const bool cut = ::ftruncate(file.get(), size) == 0;
        const bool rewritten = !writeAt(file.get(), tail, boundary);
        const bool synced = !syncFile(file.get());
        static_cast<void>(cut && rewritten && synced);
        return error;
    }
    return {}; // the data is on disk: a late close error changes nothing
}

} // namespace

std::error_code appendRecord(const Directory& directory, std::string_view record)
{
    if (record.size() > maxRecordSize)
        return Error::RecordTooLong;
    std::string line;
    line.reserve(record.size() + 1);
    line.append(record).push_back('\n');
    return appendLines(directory, line);
}

std::error_code appendRecords(const Directory& directory, const std::vector<std::string>& records)
{
    if (records.empty())
        return {}; // not even a torn tail is cleared: nothing was asked to change
    std::string lines;
    for (const std::string& record : records) {
        if (record.size() > maxRecordSize)
            return Error::RecordTooLong;
        lines.reserve(lines.size() + record.size() + 1);
        lines.append(record).push_back('\n');
    }
    return appendLines(directory, lines);
}

namespace {

// The store reader proper, over any source of bytes: `read(into, room)` returns
// the bytes read, 0 at the end, or -1 with errno set.
template <class Read>
StoreScan scanLines(Read&& read, std::size_t sizeHint, const VaultKey& key,
                    const std::function<bool(const StoreLine&)>& visit)
{
    StoreScan scan;
    RecordDecoder decoder(key);
    Pieces pieces;
    auto show = [&](std::string_view bytes, RecordFault fault) {
        return visit(StoreLine{++scan.lines, bytes, fault, pieces});
    };
    // The longest line a store may hold: one record and its LF.
    constexpr std::size_t maxBuffer = maxRecordSize + 1;
    // Small stores need no more than their size (one spare byte shows the end).
    std::vector<char> buffer(std::min(chunkSize, sizeHint + 1));
    std::size_t filled = 0;
    bool skipping = false; // inside a line too long to hold, up to its LF
    for (;;) {
        if (filled == buffer.size()) {
            if (buffer.size() >= maxBuffer) {
                if (!show({}, RecordFault::TooLong))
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
                const std::string_view line(buffer.data() + start, at - start);
                if (!show(line, decoder.decode(line, pieces)))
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

} // namespace

StoreScan scanRecords(const Directory& directory, const VaultKey& key,
                       const std::function<bool(const StoreLine&)>& visit)
{
    StoreScan scan;
    Descriptor file;
    struct stat info {};
    if ((scan.error = openRegularFile(directory, storeName, O_RDONLY, file, info)))
        return scan;
    const FileLock lock(file.get(), LOCK_SH);
    if ((scan.error = lock.error()))
        return scan;
    const int fd = file.get();
    return scanLines([fd](char* into, std::size_t room) { return ::read(fd, into, room); },
                     static_cast<std::size_t>(info.st_size), key, visit);
}

StoreScan scanRecordBytes(std::string_view content, const VaultKey& key,
                            const std::function<bool(const StoreLine&)>& visit)
{
    // Handed out in small, uneven pieces, as reads of a file may come.
    std::size_t piece = 1;
    return scanLines(
        [&content, &piece](char* into, std::size_t room) {
            const std::size_t size = std::min({room, content.size(), piece});
            piece = piece % 4093 + 7;
            std::memcpy(into, content.data(), size);
            content.remove_prefix(size);
            return static_cast<ssize_t>(size);
        },
        content.size(), key, visit);
}

StoreRead readRecords(const Directory& directory, const VaultKey& key)
{
    StoreRead result;
    RecordFault firstFault = RecordFault::None;
    const StoreScan scan = scanRecords(directory, key, [&](const StoreLine& line) {
        firstFault = line.fault;
        if (line.fault == RecordFault::None)
            result.entries.push_back(std::move(line.pieces));
        return line.fault == RecordFault::None;
    });
    if (scan.error || firstFault != RecordFault::None) {
        result.entries.clear();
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

StoreState inspectStore(const Directory& directory)
{
    StoreState state;
    switch (presenceOf(directory, storeName, state.error)) {
    case Presence::Missing:
        state.kind = StoreState::Kind::Missing;
        return state;
    case Presence::Unknown:
        return state;
    case Presence::Present:
        break;
    }
    Descriptor file;
    struct stat info {};
    if ((state.error = openRegularFile(directory, storeName, O_RDONLY, file, info)))
        return state;
    state.kind = info.st_size > 0 ? StoreState::Kind::HasContent : StoreState::Kind::Empty;
    return state;
}

StorePreparation prepareEmptyStore(const Directory& directory)
{
    StorePreparation result;
    const StoreState state = inspectStore(directory);
    switch (state.kind) {
    case StoreState::Kind::Unreadable:
        result.error = state.error;
        break;
    case StoreState::Kind::Missing:
        result.error = createEmptyFile(directory, storeName, privateFileMode);
        break;
    case StoreState::Kind::Empty: {
        // An empty store holds nothing to keep: the same file stays (it may be a
        // link the user made on purpose), made private since entries will go into it.
        Descriptor file;
        struct stat info {};
        if (!(result.error = openRegularFile(directory, storeName, O_RDONLY, file, info))
            && ::fchmod(file.get(), privateFileMode) != 0)
            result.error = lastError();
        break;
    }
    case StoreState::Kind::HasContent: {
        // Its entries were sealed under a key file that is gone: they cannot be read
        // now, but a restored key file opens them again, so they are kept aside under
        // a backup name before an empty store takes the name.
        std::string backup;
        if ((result.error = keepBackup(directory, storeName, backup)))
            break;
        result.backup = backup;
        result.error = replaceFile(directory, storeName, {}, privateFileMode);
        break;
    }
    }
    return result;
}

std::error_code ensureStore(const Directory& directory)
{
    std::error_code error;
    switch (presenceOf(directory, storeName, error)) {
    case Presence::Missing:
        return createEmptyFile(directory, storeName, privateFileMode);
    case Presence::Present:
        return {};
    case Presence::Unknown:
        break;
    }
    return error;
}

} // namespace vault
