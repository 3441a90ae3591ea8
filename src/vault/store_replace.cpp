#include "vault/store_replace.h"

#include "files/errors.h"
#include "files/write_policy.h"
#include "vault/record.h"
#include "vault/backup_pruning.h"
#include "vault/bin.h"
#include "vault/bin_file.h"
#include "vault/removals.h"
#include "vault/store.h"
#include "vault/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace vault {

namespace {

// The store is read and copied through one reused buffer of this size: a store of
// 100,000 entries is 150 MB, and gathering it in memory costs more than the copy.
constexpr std::size_t chunkSize = 1 << 20;

// A line of the store: its first byte and its LF.
struct LineSpan {
    off_t begin = 0;
    off_t lf = 0;
};

// The spans of the lines `numbers` (ascending, from 1) of the first `size` bytes.
// Fails with std::errc::invalid_argument when there are fewer lines.
std::error_code findLines(int fd, off_t size, const std::vector<std::size_t>& numbers, std::vector<char>& buffer,
                          std::vector<LineSpan>& spans)
{
    off_t begin = 0;
    std::size_t line = 1;
    for (off_t offset = 0; offset < size && spans.size() < numbers.size();) {
        const auto n = static_cast<std::size_t>(std::min<off_t>(size - offset, chunkSize));
        if (const std::error_code error = readAt(fd, buffer.data(), n, offset))
            return error;
        for (const char* at = buffer.data(); const void* found = std::memchr(at, '\n', static_cast<std::size_t>(buffer.data() + n - at));
             at = static_cast<const char*>(found) + 1) {
            const off_t position = offset + (static_cast<const char*>(found) - buffer.data());
            if (spans.size() < numbers.size() && line == numbers[spans.size()])
                spans.push_back({begin, position});
            ++line;
            begin = position + 1;
        }
        offset += static_cast<off_t>(n);
    }
    return spans.size() == numbers.size() ? std::error_code{} : std::make_error_code(std::errc::invalid_argument);
}

// `record` and its LF.
std::string lineOf(std::string_view record)
{
    std::string line;
    line.reserve(record.size() + 1);
    line.append(record).push_back('\n');
    return line;
}

// Copies `size` bytes of `in` from `offset` to the current offset of `out`.
std::error_code copyRange(int in, off_t offset, off_t size, int out, std::vector<char>& buffer)
{
    while (size > 0) {
        const auto n = static_cast<std::size_t>(std::min<off_t>(size, chunkSize));
        if (std::error_code error = readAt(in, buffer.data(), n, offset))
            return error;
        if (std::error_code error = writeAll(out, {buffer.data(), n}))
            return error;
        offset += static_cast<off_t>(n);
        size -= static_cast<off_t>(n);
    }
    return {};
}

// Replaces the store with what `write` writes, the earlier one kept as a backup; fills `result`.
template <class Write>
void replaceStore(const Directory& directory, StoreReplace& result, Write&& write)
{
    KeptReplace kept;
    result.error = replaceKeepingBackup(directory, storeName, privateFileMode, std::forward<Write>(write), kept);
    result.backup = kept.backup;
    result.groupLost = kept.groupLost;
}

} // namespace

StoreReplace replaceStoreLines(const Directory& directory, const std::vector<LineChange>& changes,
                               const std::vector<std::string>& appended)
{
    StoreReplace result;
    std::vector<std::size_t> numbers;
    for (const LineChange& change : changes) {
        if ((change.record && change.record->size() > maxRecordSize)) {
            result.error = Error::RecordTooLong;
            return result;
        }
        if (change.number == 0 || (!numbers.empty() && change.number <= numbers.back())) {
            result.error = std::make_error_code(std::errc::invalid_argument);
            return result;
        }
        numbers.push_back(change.number);
    }
    if (std::any_of(appended.begin(), appended.end(), [](const std::string& record) { return record.size() > maxRecordSize; })) {
        result.error = Error::RecordTooLong;
        return result;
    }
    Descriptor store;
    struct stat info {};
    std::vector<char> buffer(chunkSize);
    std::vector<LineSpan> spans;
    if ((result.error = openRegularFile(directory, storeName, O_RDONLY, store, info))
        || (result.error = findLines(store.get(), info.st_size, numbers, buffer, spans)))
        return result;
    std::vector<Leaving> leaving; // each old line, for the bin
    for (std::size_t i = 0; i < spans.size(); ++i) {
        Leaving& old = leaving.emplace_back();
        old.line.resize(static_cast<std::size_t>(spans[i].lf - spans[i].begin));
        if ((result.error = readAt(store.get(), old.line.data(), old.line.size(), spans[i].begin)))
            return result;
        const std::string& next = changes[i].record ? removalOf(*changes[i].record) : changes[i].replacedElsewhereBy;
        old.reason = next.empty() ? BinReason::Removed : BinReason::Changed;
        old.replacedBy = next;
    }
    // In the bin first: a cut or a full disk then leaves the old lines in the store, the bin, or both.
    BinUndo binBefore;
    if ((result.error = addToBin(directory, leaving, &binBefore)))
        return result;

    replaceStore(directory, result, [&](int out) {
        std::error_code error;
        off_t copied = 0;
        for (std::size_t i = 0; i < spans.size() && !error; ++i) {
            error = copyRange(store.get(), copied, spans[i].begin - copied, out, buffer);
            if (!error && changes[i].record)
                error = writeAll(out, lineOf(*changes[i].record));
            copied = spans[i].lf + 1;
        }
        if (!error)
            error = copyRange(store.get(), copied, info.st_size - copied, out, buffer);
        for (auto record = appended.begin(); record != appended.end() && !error; ++record)
            error = writeAll(out, lineOf(*record));
        return error;
    });
    if (!result.error) {
        static_cast<void>(pruneStoreBackups(directory));
        return result;
    }
    // The store is as it was, and so is the bin; when another writer has written the
    // bin since, the old lines at least come off the list, or a merge would take them out.
    if (!leaving.empty() && undoBin(directory, binBefore)) {
        std::vector<std::string> back;
        for (const Leaving& old : leaving)
            back.push_back(old.line);
        static_cast<void>(markRestored(directory, back));
    }
    return result;
}

StoreReplace insertStoreLine(const Directory& directory, std::size_t number, std::string_view record)
{
    StoreReplace result;
    if (record.size() > maxRecordSize) {
        result.error = Error::RecordTooLong;
        return result;
    }
    if (number == 0) {
        result.error = std::make_error_code(std::errc::invalid_argument);
        return result;
    }
    Descriptor store;
    struct stat info {};
    std::vector<char> buffer(chunkSize);
    // Right after the LF of the line before; the first line has none.
    std::vector<LineSpan> before;
    if ((result.error = openRegularFile(directory, storeName, O_RDONLY, store, info))
        || (number > 1 && (result.error = findLines(store.get(), info.st_size, {number - 1}, buffer, before))))
        return result;
    const off_t at = before.empty() ? 0 : before.front().lf + 1;
    replaceStore(directory, result, [&](int out) {
        std::error_code error = copyRange(store.get(), 0, at, out, buffer);
        if (!error)
            error = writeAll(out, lineOf(record));
        return error ? error : copyRange(store.get(), at, info.st_size - at, out, buffer);
    });
    if (!result.error)
        static_cast<void>(pruneStoreBackups(directory));
    return result;
}

} // namespace vault
