#include "vault/store_replace.h"

#include "vault/errors.h"
#include "vault/file_io.h"
#include "vault/record.h"
#include "vault/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <limits>

namespace vault {

namespace {

// The bytes [begin, end) of line `number`, its LF excluded; false when the content has fewer lines.
bool findLine(std::string_view content, std::size_t number, std::size_t& begin, std::size_t& end)
{
    begin = 0;
    for (std::size_t line = 1;; ++line) {
        const void* lf = std::memchr(content.data() + begin, '\n', content.size() - begin);
        if (!lf)
            return false;
        end = static_cast<std::size_t>(static_cast<const char*>(lf) - content.data());
        if (line == number)
            return true;
        begin = end + 1;
    }
}

} // namespace

StoreReplace replaceStoreLine(const Directory& directory, std::size_t number, std::optional<std::string_view> record)
{
    StoreReplace result;
    if (record && record->size() > maxRecordSize) {
        result.error = Error::RecordTooLong;
        return result;
    }
    const std::string storeName(storeFileName);
    const auto content = readRegularFile(directory, storeName, std::numeric_limits<std::size_t>::max(), result.error);
    if (!content)
        return result;
    std::size_t begin = 0;
    std::size_t end = 0;
    if (number == 0 || !findLine(*content, number, begin, end)) {
        result.error = std::make_error_code(std::errc::invalid_argument);
        return result;
    }
    std::string replaced;
    replaced.reserve(content->size() + (record ? record->size() : 0));
    replaced.append(*content, 0, begin);
    if (record)
        replaced.append(*record).push_back('\n');
    replaced.append(*content, end + 1);

    if ((result.error = keepBackup(directory, storeName, result.backup)))
        return result;
    if ((result.error = replaceFile(directory, storeName, replaced, privateFileMode))) {
        // The store is as it was: a backup equal to it would only mislead.
        ::unlinkat(directory.fd(), result.backup.c_str(), 0);
        directory.sync();
        result.backup.clear();
    }
    return result;
}

} // namespace vault
