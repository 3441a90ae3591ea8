#include "vault/store.h"

#include "vault/file_io.h"

#include <fcntl.h>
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
// No record comes near this; a longer line means the file is not a store.
constexpr std::size_t maxLineSize = std::size_t{256} << 20;

} // namespace

std::error_code Append_Record(const std::filesystem::path& directory, std::string_view record)
{
    std::string line;
    line.reserve(record.size() + 1);
    line.append(record);
    line.push_back('\n');
    return Append_File(directory / Store_File_Name, line, Private_File_Mode);
}

StoreRead Read_Records(const std::filesystem::path& directory, const VaultKey& key)
{
    StoreRead result;
    Descriptor file(::open((directory / Store_File_Name).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return result;

    Record_Decoder decoder(key);
    // Small stores need no more than their size (one spare byte shows the end).
    std::vector<char> buffer(std::min<std::size_t>(chunkSize, static_cast<std::size_t>(info.st_size) + 1));
    std::size_t filled = 0;
    for (;;) {
        if (filled == buffer.size()) {
            if (buffer.size() >= maxLineSize)
                return result;
            buffer.resize(buffer.size() * 2);
        }
        const ssize_t n = ::read(file.get(), buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.entries.clear();
            return result;
        }
        if (n == 0)
            break; // what follows the last LF is dropped, whatever it holds

        const std::size_t end = filled + static_cast<std::size_t>(n);
        std::size_t start = 0;
        while (const void* lf = std::memchr(buffer.data() + filled, '\n', end - filled)) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer.data());
            Pieces pieces;
            if (!decoder.decode({buffer.data() + start, at - start}, pieces)) {
                result.entries.clear();
                result.outcome = StoreRead::Outcome::Damaged;
                return result;
            }
            result.entries.push_back(std::move(pieces));
            start = at + 1;
            filled = start;
        }
        std::memmove(buffer.data(), buffer.data() + start, end - start);
        filled = end - start;
    }
    result.outcome = StoreRead::Outcome::Ok;
    return result;
}

std::error_code Ensure_Store(const std::filesystem::path& directory)
{
    return Append_File(directory / Store_File_Name, {}, Private_File_Mode);
}

bool Store_Has_Content(const std::filesystem::path& directory)
{
    struct stat info {};
    return ::stat((directory / Store_File_Name).c_str(), &info) == 0 && info.st_size > 0;
}

} // namespace vault
