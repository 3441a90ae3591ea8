// Appending to the store, as the write policy in files/write_policy.h says.
// Invariant: a line is written whole, flushed to disk, or the store is put back
// to its old bytes and length; appends hold an exclusive lock, so no reader or
// other append sees a half-written line. A linked store is appended to where it is.

#include "files/errors.h"
#include "files/hex.h"
#include "files/identity.h"
#include "files/write_policy.h"
#include "vault/store.h"
#include "vault/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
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

// A record is a few short lines; anything larger is not one.
constexpr std::size_t maxAppendRecordSize = 1024;

// The record of an append of several lines: its writer's tag; the mark of the
// store (identity.h) over its bytes before the append, the length the recovery
// cuts it back to; and what follows that length, before and after: the torn
// tail the append writes over and the lines it writes, each by its length and
// first bytes. Those tell the bytes a cut append left from anyone else's.
constexpr std::string_view storeMarkPrefix = "store-";
constexpr std::string_view tailLengthField = "tail-length=";
constexpr std::string_view tailStartField = "tail-start=";
constexpr std::string_view linesLengthField = "lines-length=";
constexpr std::string_view linesStartField = "lines-start=";
// As many first bytes as prove a line its writer's: its random salt and nonce begin it.
constexpr std::size_t startSize = 64;

struct AppendRecord {
    std::string writer;
    FileMark store;
    std::uint64_t tailLength = 0;
    std::string tailStart;
    std::uint64_t linesLength = 0;
    std::string linesStart;
};

void appendStartLines(std::string& content, std::string_view lengthField, std::string_view startField,
                      std::string_view bytes)
{
    const std::string_view start = bytes.substr(0, startSize);
    content.append(lengthField).append(std::to_string(bytes.size())).push_back('\n');
    content.append(startField);
    appendHex(content, reinterpret_cast<const unsigned char*>(start.data()), start.size());
    content.push_back('\n');
}

bool takeStartLines(std::string_view& text, std::string_view lengthField, std::string_view startField,
                    std::uint64_t& length, std::string& start)
{
    std::string lengthText, hex;
    if (!takeField(text, lengthField, lengthText) || !takeField(text, startField, hex))
        return false;
    const auto [end, error] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
    if (lengthText.empty() || error != std::errc() || end != lengthText.data() + lengthText.size()
        || hex.size() != 2 * std::min<std::uint64_t>(length, startSize))
        return false;
    start.resize(hex.size() / 2);
    return decodeHex(hex, reinterpret_cast<unsigned char*>(start.data()));
}

std::optional<AppendRecord> parseAppendRecord(std::string_view content)
{
    AppendRecord record;
    if (!takeWriterLine(content, record.writer)
        || !takeMarkLines(content, storeMarkPrefix, record.store)
        || !takeStartLines(content, tailLengthField, tailStartField, record.tailLength, record.tailStart)
        || !takeStartLines(content, linesLengthField, linesStartField, record.linesLength, record.linesStart)
        || record.linesLength == 0 || !content.empty())
        return std::nullopt;
    return record;
}

// What a cut append's bytes after the marked length can prove, given its record.
enum class CutBytes { NotItsOwn, Possible, Proven };

// Judges `rest`, the first bytes after the marked length of a store whose bytes
// there number `restLength`. A cut after its first k bytes leaves the first k
// bytes of the lines followed by what remains of the torn tail, or, once they
// reach past that tail, those first k bytes alone: anything else is not the
// append's. They are proven its own once they hold its lines' first bytes.
CutBytes judgeCutBytes(const AppendRecord& record, std::string_view rest, std::uint64_t restLength)
{
    const auto common = static_cast<std::size_t>(
        std::mismatch(rest.begin(), rest.end(), record.linesStart.begin(), record.linesStart.end()).first - rest.begin());
    if (restLength == 0)
        return CutBytes::Possible;
    const CutBytes own = common >= record.linesStart.size() ? CutBytes::Proven : CutBytes::Possible;
    if (restLength != record.tailLength) // the lines alone: cut past the tail, or whole and the tail cut off
        return restLength <= record.linesLength && common == rest.size() ? own : CutBytes::NotItsOwn;
    // The tail's remains: from where the rest and the tail's first bytes agree to their end.
    std::size_t tailFrom = rest.size();
    while (tailFrom > 0 && rest[tailFrom - 1] == record.tailStart[tailFrom - 1])
        --tailFrom;
    return tailFrom <= common ? own : CutBytes::NotItsOwn;
}

// Writes `lines` (whole lines, each ended by its LF) as appendRecord describes;
// `recorded` and `read`: as appendRecords describes.
std::error_code appendLines(const Directory& directory, std::string_view lines, bool recorded, const ReadMark* read)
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
        const bool asRead = read && read->mark.length == boundary && stillAsRead(*read, info);
        if (asRead)
            mark = read->mark;
        else if ((error = markFile(file.get(), info, boundary, mark)))
            return error;
        if ((error = replaceFile(directory, recordName, appendRecordContent(directory, mark, tail, lines), privateFileMode)))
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

std::string appendRecordContent(const Directory& directory, const FileMark& store, std::string_view tail,
                                std::string_view lines)
{
    std::string content;
    appendWriterLine(content, writerTag(directory));
    appendMarkLines(content, storeMarkPrefix, store);
    appendStartLines(content, tailLengthField, tailStartField, tail);
    appendStartLines(content, linesLengthField, linesStartField, lines);
    return content;
}

std::error_code appendRecord(const Directory& directory, std::string_view record)
{
    if (record.size() > maxRecordSize)
        return Error::RecordTooLong;
    std::string line;
    line.reserve(record.size() + 1);
    line.append(record).push_back('\n');
    return appendLines(directory, line, false, nullptr);
}

std::error_code appendRecords(const Directory& directory, const std::vector<std::string>& records, const ReadMark* read)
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
    return appendLines(directory, lines, records.size() > 1, read);
}

AppendRecovery undoCutAppend(const Directory& directory)
{
    AppendRecovery result;
    const StepRecord stored = readStepRecord(directory, recordName, maxAppendRecordSize, Error::AppendRecordDamaged);
    if (!stored.present || (result.error = stored.error))
        return result;
    const std::optional<AppendRecord> record = parseAppendRecord(stored.content);
    if (!record) {
        result.error = Error::AppendRecordDamaged;
        return result;
    }
    // Under another tag: another machine's or directory's record, synced here, or
    // this one's after a remount. Only its own bytes in the store, by their content
    // alone, let it cut; anything less leaves it alone.
    const bool ownWriter = record->writer == writerTag(directory);
    const FileMark& mark = record->store;
    Descriptor file;
    struct stat info {};
    bool same = false;
    if ((result.error = openRegularFile(directory, storeName, O_RDWR, file, info))
        || (result.error = fileHasMark(file.get(), info, mark, ownWriter ? MarkMatch::PlaceAndBytes : MarkMatch::BytesOnly,
                                       same)))
        return result;
    CutBytes cut = CutBytes::NotItsOwn;
    if (same) {
        const auto restLength = static_cast<std::uint64_t>(info.st_size - mark.length);
        std::string rest(static_cast<std::size_t>(std::min<std::uint64_t>(restLength, startSize)), '\0');
        if ((result.error = readAt(file.get(), rest.data(), rest.size(), mark.length)))
            return result;
        cut = judgeCutBytes(*record, rest, restLength);
    }
    if (!ownWriter && cut != CutBytes::Proven) {
        result.foreign = true;
        return result;
    }
    // Another file under the name, or the same file holding bytes after the mark
    // that are not this append's (a sync tool's delivery in place): cutting would lose entries.
    if (cut == CutBytes::NotItsOwn) {
        result.error = Error::AppendStoreReplaced;
        return result;
    }
    if (info.st_size > mark.length
        && ((result.error = truncateTo(file.get(), mark.length)) || (result.error = syncFile(file.get()))))
        return result;
    if ((result.error = removeStepRecord(directory, recordName)))
        return result;
    result.undone = true;
    return result;
}

} // namespace vault
