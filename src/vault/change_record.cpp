// Invariant: a recovery either completes the change its record names, or
// touches nothing; it never renames anything a valid record does not name.
#include "vault/change_record.h"

#include "files/errors.h"
#include "files/identity.h"
#include "files/write_policy.h"
#include "vault/bin_file.h"
#include "vault/key_file.h"
#include "vault/store.h"
#include "vault/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <tuple>

namespace vault {

namespace {

// A record is a few short lines; anything larger is not one.
constexpr std::size_t maxRecordFileSize = 4096;

// Told to a person who opens the file; the lines after it are the record proper.
constexpr std::string_view recordHeading =
    "Смена мастер-пароля не завершена: менеджер паролей или password-manager-cli завершит ее.\n";
constexpr std::string_view keySuffixField = "key-temporary=";
constexpr std::string_view storeSuffixField = "store-temporary=";
constexpr std::string_view keyBackupField = "key-backup=";
constexpr std::string_view storeBackupField = "store-backup=";
constexpr std::string_view oldKeyPrefix = "old-key-";
constexpr std::string_view oldStorePrefix = "old-store-";
constexpr std::string_view newKeyPrefix = "new-key-";
constexpr std::string_view newStorePrefix = "new-store-";
constexpr std::string_view binSuffixField = "bin-temporary=";
constexpr std::string_view oldBinPrefix = "old-bin-";
constexpr std::string_view newBinPrefix = "new-bin-";

const std::string keyName(keyFileName);

// A temporary the record names that is still there, to be renamed over its file.
struct Rename {
    FileLocation location;
    std::string temporary;
};

// Whether the file `name` leads to is the file of `mark`, whole.
std::error_code isMarked(const Directory& directory, const std::string& name, const FileMark& mark, MarkMatch match,
                         bool& same)
{
    Descriptor file;
    struct stat info {};
    if (const std::error_code error = openRegularFile(directory, name, O_RDONLY, file, info))
        return error;
    if (const std::error_code error = fileHasMark(file.get(), info, mark, match, same))
        return error;
    same = same && info.st_size == mark.length;
    return {};
}

// Judges `name` of `directory` against the marks: its new file in place (nothing
// to do), or its old file with the temporary of `suffix` beside it (then `rename`
// holds it). Error::ChangeFileMissing, ChangeFileLost or ChangeFileReplaced otherwise.
std::error_code judgeFile(const Directory& directory, const std::string& name, const std::string& suffix,
                          const FileMark& oldMark, const FileMark& newMark, MarkMatch match, std::optional<Rename>& rename)
{
    FileLocation location = locateFile(directory, name);
    if (location.error)
        return location.error == Error::DanglingLink ? make_error_code(Error::ChangeFileMissing) : location.error;
    bool same = false;
    if (std::error_code error = isMarked(location.directory, location.name, newMark, match, same); error || same)
        return error == std::errc::no_such_file_or_directory ? make_error_code(Error::ChangeFileMissing) : error;
    if (std::error_code error = isMarked(location.directory, location.name, oldMark, match, same); error || !same)
        return error ? error : make_error_code(Error::ChangeFileReplaced);
    std::string temporary = temporaryNameOf(location.name, suffix);
    if (std::error_code error = isMarked(location.directory, temporary, newMark, match, same); error || !same)
        return error && error != std::errc::no_such_file_or_directory ? error : make_error_code(Error::ChangeFileLost);
    rename = Rename{std::move(location), std::move(temporary)};
    return {};
}

} // namespace

std::string changeRecordContent(const ChangeRecord& record)
{
    std::string content(recordHeading);
    appendWriterLine(content, record.writer);
    for (const auto& [field, value] : {std::pair{keySuffixField, &record.keySuffix}, {storeSuffixField, &record.storeSuffix},
                                       {keyBackupField, &record.keyBackup}, {storeBackupField, &record.storeBackup}})
        content.append(field).append(*value).push_back('\n');
    for (const auto& [prefix, mark] : {std::pair{oldKeyPrefix, &record.oldKey}, {oldStorePrefix, &record.oldStore},
                                       {newKeyPrefix, &record.newKey}, {newStorePrefix, &record.newStore}})
        appendMarkLines(content, prefix, *mark);
    if (!record.binSuffix.empty()) {
        content.append(binSuffixField).append(record.binSuffix).push_back('\n');
        appendMarkLines(content, oldBinPrefix, record.oldBin);
        appendMarkLines(content, newBinPrefix, record.newBin);
    }
    return content;
}

std::optional<ChangeRecord> parseChangeRecord(std::string_view content)
{
    ChangeRecord record;
    if (content.substr(0, recordHeading.size()) != recordHeading)
        return std::nullopt;
    content.remove_prefix(recordHeading.size());
    if (!takeWriterLine(content, record.writer)
        || !takeField(content, keySuffixField, record.keySuffix) || !takeField(content, storeSuffixField, record.storeSuffix)
        || !takeField(content, keyBackupField, record.keyBackup) || !takeField(content, storeBackupField, record.storeBackup)
        || !takeMarkLines(content, oldKeyPrefix, record.oldKey) || !takeMarkLines(content, oldStorePrefix, record.oldStore)
        || !takeMarkLines(content, newKeyPrefix, record.newKey) || !takeMarkLines(content, newStorePrefix, record.newStore))
        return std::nullopt;
    if (!content.empty()
        && (!takeField(content, binSuffixField, record.binSuffix) || !isTemporarySuffix(record.binSuffix)
            || !takeMarkLines(content, oldBinPrefix, record.oldBin) || !takeMarkLines(content, newBinPrefix, record.newBin)))
        return std::nullopt;
    if (!content.empty())
        return std::nullopt;
    // Only names the change itself makes: a record never leads a rename anywhere else.
    const std::string keyBackupStart = backupPrefix(keyName);
    const std::string_view stamp = std::string_view(record.keyBackup).substr(std::min(record.keyBackup.size(), keyBackupStart.size()));
    if (!isTemporarySuffix(record.keySuffix) || !isTemporarySuffix(record.storeSuffix)
        || !backupStampOf(record.keyBackup, keyName) || record.storeBackup != backupPrefix(storeName) + std::string(stamp))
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
    // A writer under another tag is another machine's or directory's, synced here,
    // or this one after a remount: its change is finished only where the bytes of
    // the files prove them its own, and else left alone.
    const bool ownWriter = result.record->writer == writerTag(directory);
    const MarkMatch match = ownWriter ? MarkMatch::PlaceAndBytes : MarkMatch::BytesOnly;
    // All are judged before any is renamed, so that a refusal touches nothing.
    std::array<std::optional<Rename>, 3> renames;
    const ChangeRecord& record = *result.record;
    const FileLocation bin = binLocation(directory);
    if (!record.binSuffix.empty() && (result.error = bin.error))
        return result;
    const std::tuple<const Directory&, const std::string&, const std::string&, const FileMark&, const FileMark&> files[] = {
        {directory, keyName, record.keySuffix, record.oldKey, record.newKey},
        {directory, storeName, record.storeSuffix, record.oldStore, record.newStore},
        {bin.directory, bin.name, record.binSuffix, record.oldBin, record.newBin}};
    for (std::size_t i = 0; i < (record.binSuffix.empty() ? 2 : renames.size()); ++i) {
        const auto& [at, name, suffix, oldMark, newMark] = files[i];
        if ((result.error = judgeFile(at, name, suffix, oldMark, newMark, match, renames[i]))) {
            if (!ownWriter) {
                result.error.clear();
                result.foreign = true;
                return result;
            }
            if (result.error == Error::ChangeFileReplaced || result.error == Error::ChangeFileMissing)
                result.fileName = name;
            return result;
        }
    }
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
