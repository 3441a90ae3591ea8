#include "vault/store_replace.h"

#include "vault/errors.h"
#include "vault/file_io.h"
#include "vault/record.h"
#include "vault/store.h"
#include "vault/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vault {

namespace {

// The store is read and copied through one reused buffer of this size: a store of
// 100,000 entries is 150 MB, and gathering it in memory costs more than the copy.
constexpr std::size_t chunkSize = 1 << 20;

// The offsets of line `number` (from 1) of the first `size` bytes: its first byte
// and its LF. False, with `error` clear, when there are fewer lines.
bool findLine(int fd, off_t size, std::size_t number, std::vector<char>& buffer, off_t& begin, off_t& lf,
              std::error_code& error)
{
    begin = 0;
    std::size_t line = 1;
    for (off_t offset = 0; offset < size;) {
        const auto n = static_cast<std::size_t>(std::min<off_t>(size - offset, chunkSize));
        if ((error = readAt(fd, buffer.data(), n, offset)))
            return false;
        for (const char* at = buffer.data(); const void* found = std::memchr(at, '\n', static_cast<std::size_t>(buffer.data() + n - at));
             at = static_cast<const char*>(found) + 1) {
            const off_t position = offset + (static_cast<const char*>(found) - buffer.data());
            if (line == number) {
                lf = position;
                return true;
            }
            ++line;
            begin = position + 1;
        }
        offset += static_cast<off_t>(n);
    }
    return false;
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

// Rewrites the store with `record` and an LF in place of its bytes [begin, end),
// which `find` gives in the open store of `size` bytes.
template <class Find>
StoreReplace rewriteStore(const Directory& directory, std::optional<std::string_view> record, Find&& find)
{
    StoreReplace result;
    if (record && record->size() > maxRecordSize) {
        result.error = Error::RecordTooLong;
        return result;
    }
    Descriptor store;
    struct stat info {};
    if ((result.error = openRegularFile(directory, storeName, O_RDONLY, store, info)))
        return result;
    std::vector<char> buffer(chunkSize);
    off_t begin = 0;
    off_t end = 0;
    if (!find(store.get(), info.st_size, buffer, begin, end, result.error)) {
        if (!result.error)
            result.error = std::make_error_code(std::errc::invalid_argument);
        return result;
    }

    result.error = replaceKeepingBackup(directory, storeName, privateFileMode, [&](int out) {
        std::error_code error = copyRange(store.get(), 0, begin, out, buffer);
        if (!error && record) {
            std::string line;
            line.reserve(record->size() + 1);
            line.append(*record).push_back('\n');
            error = writeAll(out, line);
        }
        return error ? error : copyRange(store.get(), end, info.st_size - end, out, buffer);
    }, result.backup);
    return result;
}

} // namespace

StoreReplace replaceStoreLine(const Directory& directory, std::size_t number, std::optional<std::string_view> record)
{
    return rewriteStore(directory, record, [number](int fd, off_t size, std::vector<char>& buffer, off_t& begin, off_t& end,
                                                    std::error_code& error) {
        off_t lf = 0;
        if (number == 0 || !findLine(fd, size, number, buffer, begin, lf, error))
            return false;
        end = lf + 1;
        return true;
    });
}

StoreReplace insertStoreLine(const Directory& directory, std::size_t number, std::string_view record)
{
    return rewriteStore(directory, record, [number](int fd, off_t size, std::vector<char>& buffer, off_t& begin, off_t& end,
                                                    std::error_code& error) {
        // Right after the LF of the line before; the first line has none.
        off_t previous = 0;
        off_t lf = -1;
        if (number == 0 || (number > 1 && !findLine(fd, size, number - 1, buffer, previous, lf, error)))
            return false;
        begin = end = lf + 1;
        return true;
    });
}

} // namespace vault
