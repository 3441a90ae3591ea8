// Appending to the store, as the write policy in file_io.h says. Invariant: a line
// is written whole, flushed to disk, or the store is put back to its old bytes and
// length; appends hold an exclusive lock, so no reader or other append sees a
// half-written line. A linked store is appended to where it is.

#include "vault/errors.h"
#include "vault/file_io.h"
#include "vault/file_mark.h"
#include "vault/store.h"
#include "vault/store_file.h"
#include "vault/writer_tag.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace vault {

namespace {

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

std::error_code truncateTo(int fd, off_t size) { return ::ftruncate(fd, size) == 0 ? std::error_code{} : lastError(); }

const std::string recordName(appendRecordName);

// The record of an append of several lines: its writer's tag, and the mark of the
// store (file_mark.h) over its bytes before the append, the length the recovery
// cuts it back to.
constexpr std::string_view writerField = "writer=";
constexpr std::string_view storeMarkPrefix = "store-";

struct AppendRecord {
    std::string writer;
    FileMark store;
};

std::optional<AppendRecord> parseAppendRecord(std::string_view content)
{
    AppendRecord record;
    if (!takeField(content, writerField, record.writer) || !isWriterTag(record.writer)
        || !takeMarkLines(content, storeMarkPrefix, record.store) || !content.empty())
        return std::nullopt;
    return record;
}

// Writes `lines` (whole lines, each ended by its LF) as appendRecord describes;
// `recorded`: as appendRecords describes.
std::error_code appendLines(const Directory& directory, std::string_view lines, bool recorded)
{
    std::error_code error;
    const Presence presence = presenceOf(directory, storeName, error);
    if (presence == Presence::Unknown)
        return error;
    if (presence == Presence::Missing)
        if ((error = createEmptyFile(directory, storeName, privateFileMode)) && error != std::errc::file_exists)
            return error;

    // Refused before it is opened for writing, which root may do even to a read-only file.
    struct stat info {};
    if (::fstatat(directory.fd(), storeName.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode)
        && (error = checkWritable(info)))
        return error;
    Descriptor file;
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

    // Written whole (a temporary and a rename) and synced before the first new byte.
    if (recorded) {
        FileMark mark;
        if ((error = markFile(file.get(), info, boundary, mark))
            || (error = replaceFile(directory, recordName, appendRecordContent(directory, mark), privateFileMode)))
            return error;
    }
    const off_t end = boundary + static_cast<off_t>(lines.size());
    error = writeAt(file.get(), lines, boundary);
    if (!error && end < size)
        error = truncateTo(file.get(), end);
    if (!error)
        error = syncFile(file.get());
    // Should the record stay, the next start would undo lines reported as saved: they are undone now.
    if (!error && recorded)
        error = removeStepRecord(directory, recordName);
    if (error) {
        // Best effort: each step runs whatever the others gave, and the first error is the one reported.
        // Back to the old length: drops whatever part of the new lines reached the file.
        truncateTo(file.get(), size);
        // The tail we wrote over comes back: a torn line would hide every entry from every later read.
        static_cast<void>(writeAt(file.get(), tail, boundary));
        // Onto the disk, so that a crash now cannot bring the cut lines back.
        syncFile(file.get());
        if (recorded)
            static_cast<void>(removeStepRecord(directory, recordName));
        return error;
    }
    return {}; // the data is on disk: a late close error changes nothing
}

} // namespace

std::string appendRecordContent(const Directory& directory, const FileMark& store)
{
    std::string content(writerField);
    content.append(writerTag(directory)).push_back('\n');
    appendMarkLines(content, storeMarkPrefix, store);
    return content;
}

std::error_code appendRecord(const Directory& directory, std::string_view record)
{
    if (record.size() > maxRecordSize)
        return Error::RecordTooLong;
    std::string line;
    line.reserve(record.size() + 1);
    line.append(record).push_back('\n');
    return appendLines(directory, line, false);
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
    return appendLines(directory, lines, records.size() > 1);
}

AppendRecovery undoCutAppend(const Directory& directory)
{
    AppendRecovery result;
    const StepRecord stored = readStepRecord(directory, recordName, 512, Error::AppendRecordDamaged);
    if (!stored.present || (result.error = stored.error))
        return result;
    const std::optional<AppendRecord> record = parseAppendRecord(stored.content);
    if (!record) {
        result.error = Error::AppendRecordDamaged;
        return result;
    }
    // Another machine's or directory's, synced here: its store is not this one.
    if ((result.foreign = record->writer != writerTag(directory)))
        return result;
    const FileMark* const mark = &record->store;
    Descriptor file;
    struct stat info {};
    bool same = false;
    if ((result.error = openRegularFile(directory, storeName, O_RDWR, file, info))
        || (result.error = fileHasMark(file.get(), info, *mark, same)))
        return result;
    // Another file under the name (a sync tool's delivery) holds nothing of this append: cutting it would lose entries.
    if (!same) {
        result.error = Error::AppendStoreReplaced;
        return result;
    }
    if (info.st_size > mark->length
        && ((result.error = truncateTo(file.get(), mark->length)) || (result.error = syncFile(file.get()))))
        return result;
    if ((result.error = removeStepRecord(directory, recordName)))
        return result;
    result.undone = true;
    return result;
}

} // namespace vault
