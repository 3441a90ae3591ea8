#include "vault/entry_edit.h"

#include "files/errors.h"
#include "files/file_access.h"
#include "vault/charset.h"
#include "vault/record.h"
#include "vault/bin.h"
#include "vault/store.h"
#include "vault/store_file.h"
#include "vault/store_replace.h"

#include <fcntl.h>

#include <functional>

namespace vault {

namespace {

// The place of the line `known` in the store now; nothing when it is not there.
// Only lines of its size are hashed.
std::optional<std::size_t> findLine(const Directory& directory, const LineIdentity& known, std::string* bytes,
                                    std::error_code& error)
{
    std::optional<std::size_t> found;
    const StoreScan scan = scanLines(directory, storeName, [&](const RecordLine& line) {
        if (line.tooLong || line.bytes.size() != known.size || identifyLine(line.number, line.bytes).hash != known.hash)
            return true;
        found = line.number;
        if (bytes)
            bytes->assign(line.bytes);
        return false;
    });
    error = scan.error;
    return found;
}

std::error_code stampStore(const Directory& directory, StoreStamp& stamp)
{
    Descriptor store;
    struct stat info {};
    if (const std::error_code error = openRegularFile(directory, storeName, O_RDONLY, store, info))
        return error;
    stamp = {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
    return {};
}

// The write's result once `replaced` has run at `number`: done, with the store's new stamp, or failed.
EntryWrite finished(const StoreReplace& replaced, const Directory& directory, EntryWrite write)
{
    if ((write.error = replaced.error)) {
        write.failedFile = replaced.failedFile;
        return write;
    }
    write.backup = replaced.backup;
    write.outcome = EntryWrite::Outcome::Done;
    // The write is done and kept; a stamp that cannot be taken only sends a later restore to the end.
    if (stampStore(directory, write.stamp))
        write.stamp = {};
    return write;
}

// Finds `known`, then lets `write` change the store at its place.
EntryWrite atKnownLine(const Directory& directory, const LineIdentity& known, bool keepBytes,
                       const std::function<StoreReplace(std::size_t number)>& write)
{
    EntryWrite result;
    const std::optional<std::size_t> number = findLine(directory, known, keepBytes ? &result.removedLine : nullptr, result.error);
    if (result.error)
        return result;
    if (!number) {
        result.outcome = EntryWrite::Outcome::LineGone;
        return result;
    }
    result.line = known;
    result.line.number = *number;
    return finished(write(*number), directory, std::move(result));
}

} // namespace

SealedEntry sealEntry(const VaultKey& key, std::string_view service, std::string_view login, std::string_view password)
{
    SealedEntry sealed{checkEntry(service, login, password), std::nullopt, {}};
    if (sealed.problems.any())
        return sealed;
    const std::string salt = makeSalt();
    // The store's readers refuse longer lines: such an entry would hide every other one.
    if (recordSize(salt.size(), service.size(), login.size(), password.size()) > maxRecordSize) {
        sealed.error = Error::RecordTooLong;
        return sealed;
    }
    sealed.record = encodeRecord(key, salt, service, login, password);
    if (!sealed.record)
        sealed.error = Error::SealingFailed;
    return sealed;
}

EntryWrite replaceEntry(const Directory& directory, const LineIdentity& known, std::string_view record)
{
    EntryWrite result = atKnownLine(directory, known, false, [&](std::size_t number) {
        return replaceStoreLines(directory, {{number, std::string(record), {}}}, {});
    });
    if (result.outcome == EntryWrite::Outcome::Done)
        result.line = identifyLine(result.line.number, record);
    return result;
}

KnownLine readKnownLine(const Directory& directory, const LineIdentity& known)
{
    KnownLine line;
    std::string bytes;
    if (findLine(directory, known, &bytes, line.error) && !line.error)
        line.bytes = std::move(bytes);
    return line;
}

EntryWrite removeEntry(const Directory& directory, const LineIdentity& known)
{
    return atKnownLine(directory, known, true, [&](std::size_t number) {
        return replaceStoreLines(directory, {{number, std::nullopt, {}}}, {});
    });
}

EntryWrite restoreEntry(const Directory& directory, const EntryWrite& removal)
{
    EntryWrite result;
    result.line = removal.line;
    StoreStamp now;
    const std::error_code unknown = stampStore(directory, now);
    if (unknown && unknown != std::errc::no_such_file_or_directory) {
        result.error = unknown;
        return result;
    }
    StoreReplace written;
    if (!unknown && now == removal.stamp && removal.stamp != StoreStamp{}) {
        written = insertStoreLine(directory, removal.line.number, removal.removedLine);
    } else {
        // Appended as a new entry is, with no backup: nothing is replaced. Its place is
        // found again by its bytes whenever it is needed.
        result.line.number = 0;
        written.error = appendRecord(directory, removal.removedLine);
    }
    // Back in the store first: a cut before the bin takes it off the list leaves it in both.
    if (!written.error)
        written.error = markRestored(directory, {&removal.removedLine, 1});
    return finished(written, directory, std::move(result));
}

} // namespace vault
