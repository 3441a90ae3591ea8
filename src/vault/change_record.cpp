// Invariant: a recovery either completes the change its record names, or
// touches nothing; it never renames anything a valid record does not name.
#include "vault/change_record.h"

#include "vault/errors.h"
#include "vault/file_io.h"
#include "vault/key_file.h"
#include "vault/store.h"
#include "vault/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

namespace vault {

namespace {

// A record is a few short lines; anything larger is not one.
constexpr std::size_t maxRecordFileSize = 4096;
constexpr std::size_t compareChunkSize = 1 << 20;

// Told to a person who opens the file; the lines after it are the record proper.
constexpr std::string_view recordHeading =
    "Смена мастер-пароля не завершена: менеджер паролей или password-manager-cli завершит ее.\n";
constexpr std::string_view keySuffixField = "key-temporary=";
constexpr std::string_view storeSuffixField = "store-temporary=";
constexpr std::string_view keyBackupField = "key-backup=";
constexpr std::string_view storeBackupField = "store-backup=";

const std::string keyName(keyFileName);

// Whether `stamp` is what keepBackups puts after ".backup-": YYYYMMDD-HHMMSS, and
// "-N" for a second backup within the same second.
bool isBackupStamp(std::string_view stamp)
{
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (stamp.size() < 15 || !digits(stamp.substr(0, 8)) || stamp[8] != '-' || !digits(stamp.substr(9, 6)))
        return false;
    const std::string_view attempt = stamp.substr(15);
    return attempt.empty() || (attempt.size() <= 4 && attempt[0] == '-' && digits(attempt.substr(1)) && attempt[1] != '0');
}

// Reads the line "<field><value>\n" at the start of `text` into `value`, and moves past it.
bool takeField(std::string_view& text, std::string_view field, std::string& value)
{
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || text.substr(0, field.size()) != field)
        return false;
    value = text.substr(field.size(), end - field.size());
    text.remove_prefix(end + 1);
    return true;
}

// Whether the file `name` leads to holds the same bytes as `backup` (both beside
// `name`) and is not empty: an empty store is the same in the old pair and the new.
std::error_code holdsItsBackup(const Directory& directory, const std::string& name, const std::string& backup, bool& same)
{
    same = false;
    Descriptor files[2];
    struct stat info[2] {};
    for (std::size_t i = 0; i < 2; ++i)
        if (const std::error_code error = openRegularFile(directory, i == 0 ? name : backup, O_RDONLY, files[i], info[i]))
            return error;
    if (info[0].st_size != info[1].st_size || info[0].st_size == 0)
        return {};
    std::vector<char> chunks[2] = {std::vector<char>(compareChunkSize), std::vector<char>(compareChunkSize)};
    for (off_t offset = 0; offset < info[0].st_size;) {
        const auto size = static_cast<std::size_t>(std::min<off_t>(info[0].st_size - offset, compareChunkSize));
        for (std::size_t i = 0; i < 2; ++i)
            if (const std::error_code error = readAt(files[i].get(), chunks[i].data(), size, offset))
                return error;
        if (std::memcmp(chunks[0].data(), chunks[1].data(), size) != 0)
            return {};
        offset += static_cast<off_t>(size);
    }
    same = true;
    return {};
}

// A temporary the record names that is still there, to be renamed over its file.
struct Rename {
    FileLocation location;
    std::string temporary;
};

// Whether the temporary of `name` with `suffix` still waits for its rename (then
// `rename` holds it), or has been renamed already; Error::ChangeFileLost when it
// is gone while the file still holds the old bytes.
std::error_code findTemporary(const Directory& directory, const std::string& name, const std::string& suffix,
                              const std::string& backup, std::optional<Rename>& rename)
{
    FileLocation location = locateFile(directory, name);
    if (location.error)
        return location.error;
    std::string temporary = temporaryNameOf(location.name, suffix);
    std::error_code error;
    switch (presenceOf(location.directory, temporary, error)) {
    case Presence::Present:
        rename = Rename{std::move(location), std::move(temporary)};
        return {};
    case Presence::Unknown:
        return error;
    case Presence::Missing:
        break;
    }
    bool same = false;
    if ((error = holdsItsBackup(directory, name, backup, same)))
        return error;
    return same ? make_error_code(Error::ChangeFileLost) : std::error_code{};
}

} // namespace

std::string changeRecordContent(const ChangeRecord& record)
{
    std::string content(recordHeading);
    for (const auto& [field, value] : {std::pair{keySuffixField, &record.keySuffix}, {storeSuffixField, &record.storeSuffix},
                                       {keyBackupField, &record.keyBackup}, {storeBackupField, &record.storeBackup}})
        content.append(field).append(*value).push_back('\n');
    return content;
}

std::optional<ChangeRecord> parseChangeRecord(std::string_view content)
{
    ChangeRecord record;
    if (content.substr(0, recordHeading.size()) != recordHeading)
        return std::nullopt;
    content.remove_prefix(recordHeading.size());
    if (!takeField(content, keySuffixField, record.keySuffix) || !takeField(content, storeSuffixField, record.storeSuffix)
        || !takeField(content, keyBackupField, record.keyBackup) || !takeField(content, storeBackupField, record.storeBackup)
        || !content.empty())
        return std::nullopt;
    // Only names the change itself makes: a record never leads a rename anywhere else.
    const std::string keyBackupStart = keyName + ".backup-";
    const std::string storeBackupStart = storeName + ".backup-";
    const std::string_view stamp = std::string_view(record.keyBackup).substr(std::min(record.keyBackup.size(), keyBackupStart.size()));
    if (!isTemporarySuffix(record.keySuffix) || !isTemporarySuffix(record.storeSuffix)
        || record.keyBackup.rfind(keyBackupStart, 0) != 0 || !isBackupStamp(stamp)
        || record.storeBackup != storeBackupStart + std::string(stamp))
        return std::nullopt;
    return record;
}

ChangeRecovery finishMasterChange(const Directory& directory)
{
    ChangeRecovery result;
    const std::string recordName(changeRecordName);
    const StepRecord stored = readStepRecord(directory, recordName, maxRecordFileSize, Error::ChangeRecordDamaged);
    if (!stored.present || (result.error = stored.error))
        return result;
    result.record = parseChangeRecord(stored.content);
    if (!result.record) {
        result.error = Error::ChangeRecordDamaged;
        return result;
    }
    // Both are judged before either is renamed, so that a refusal touches nothing.
    std::array<std::optional<Rename>, 2> renames;
    const ChangeRecord& record = *result.record;
    if ((result.error = findTemporary(directory, keyName, record.keySuffix, record.keyBackup, renames[0]))
        || (result.error = findTemporary(directory, storeName, record.storeSuffix, record.storeBackup, renames[1])))
        return result;
    for (const std::optional<Rename>& rename : renames) {
        if (!rename)
            continue;
        const int at = rename->location.directory.fd();
        if (::renameat(at, rename->temporary.c_str(), at, rename->location.name.c_str()) != 0) {
            result.error = lastError();
            return result;
        }
        rename->location.directory.sync();
    }
    if ((result.error = removeStepRecord(directory, recordName)))
        return result;
    result.finished = true;
    return result;
}

} // namespace vault
