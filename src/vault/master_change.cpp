// Invariant: Key, Passwords and the bin are touched only after the new pair has
// been read back whole with the new password, the old pair copied, the bin sealed
// anew and the record of the change made durable (change_record.h); before that,
// a failure leaves no file behind and every byte as it was.
//
// A large store's work is shared by two threads, one for each half of the store:
// each decodes its half of the old store, draws the new record salts of its
// entries (from which every new record's length follows, so the second half's
// place in the new store is known before anything is sealed), seals its entries
// straight to that place, and reads them back. The new store is byte for byte
// what one thread would write, in the same order.
#include "vault/master_change.h"

#include "files/errors.h"
#include "files/identity.h"
#include "files/write_policy.h"
#include "vault/bin.h"
#include "vault/bin_reseal.h"
#include "vault/change_record.h"
#include "vault/charset.h"
#include "vault/key_file.h"
#include "vault/parallel.h"
#include "vault/removals.h"
#include "vault/store.h"
#include "vault/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace vault {

namespace {

// The new store is written through one buffer of about this size for each half.
constexpr std::size_t writeChunkSize = 1 << 20;

const std::string keyName(keyFileName);
const std::string recordName(changeRecordName);

void (*stepHook)(ChangeStep) = nullptr;

void reached(ChangeStep step)
{
    if (stepHook)
        stepHook(step);
}

MasterChange failed(ChangeStage stage, std::error_code error, bool finishesLater = false)
{
    MasterChange result;
    result.error = error;
    result.stage = stage;
    result.finishesLater = finishesLater;
    return result;
}

// One half of the store, and of the work on it.
struct Half {
    off_t oldBegin = 0; // its lines in the old store: [oldBegin, oldEnd)
    off_t oldEnd = 0;
    StoreScan scan;
    Entries entries;
    std::vector<DamagedLine> damaged; // numbered within the half
    std::vector<std::string> salts;   // one for each entry
    std::vector<ResealedLine> lines;  // each entry's old line and new line, by removalOf
    off_t begin = 0; // its lines in the new store: [begin, begin + size)
    off_t size = 0;
    std::error_code error; // of sealing and writing it
};

// The offset of the first line that starts at or after `from` in the first `size`
// bytes of `fd`; `size` when none does.
std::error_code lineStartFrom(int fd, off_t from, off_t size, off_t& start)
{
    start = size;
    if (from == 0) {
        start = 0;
        return {};
    }
    char chunk[64 * 1024];
    for (off_t offset = from - 1; offset < size;) {
        const auto length = static_cast<std::size_t>(std::min<off_t>(size - offset, sizeof chunk));
        if (const std::error_code error = readAt(fd, chunk, length, offset))
            return error;
        if (const void* lf = std::memchr(chunk, '\n', length)) {
            start = offset + (static_cast<const char*>(lf) - chunk) + 1;
            return {};
        }
        offset += static_cast<off_t>(length);
    }
    return {};
}

// Decodes the half's lines of the old store, open as `fd`, and draws a record salt
// for each entry, summing the new lines' lengths.
void decodeHalf(int fd, const VaultKey& key, Half& half)
{
    std::vector<std::string_view> pieces;
    half.scan = scanRecordRange(fd, half.oldBegin, half.oldEnd, key, [&](const StoreLine& line) {
        if (line.fault != RecordFault::None) {
            half.damaged.push_back({line.number, line.fault, line.bytes.empty()});
            return true;
        }
        pieces.assign(line.pieces.begin(), line.pieces.end());
        half.lines.push_back({removalOf(line.bytes), {}});
        half.salts.push_back(makeSalt());
        half.size += static_cast<off_t>(recordSize(half.salts.back().size(), pieces) + 1);
        half.entries.push_back(std::move(line.pieces));
        return true;
    });
}

// Reads the store's entries with `key` into `halves`; fails with the damaged lines
// when there are any.
MasterChange readStore(const Directory& directory, const VaultKey& key, std::array<Half, 2>& halves)
{
    Descriptor file;
    struct stat info {};
    if (const std::error_code error = openRegularFile(directory, storeName, O_RDONLY, file, info))
        return failed(ChangeStage::ReadingStore, error);
    const FileLock lock(file.get(), LOCK_SH);
    off_t middle = 0;
    if (std::error_code error = lock.error();
        error || (error = lineStartFrom(file.get(), info.st_size / 2, info.st_size, middle)))
        return failed(ChangeStage::ReadingStore, error);
    halves[0].oldEnd = halves[1].oldBegin = middle;
    halves[1].oldEnd = info.st_size;
    runAtOnce({[&] { decodeHalf(file.get(), key, halves[0]); }, [&] { decodeHalf(file.get(), key, halves[1]); }});

    MasterChange result;
    if ((result.error = halves[0].scan.error ? halves[0].scan.error : halves[1].scan.error))
        return result;
    for (const Half& half : halves)
        for (DamagedLine line : half.damaged) {
            line.number += &half == &halves[1] ? halves[0].scan.lines : 0;
            result.damagedLines.push_back(line);
        }
    if (!result.damagedLines.empty())
        result.error = Error::DamagedRecord;
    return result;
}

// Seals each entry of `half` as one line, under `key` with its salt and a fresh
// nonce, and writes the lines at the half's place of `fd`, a chunk at a time.
std::error_code sealHalf(int fd, const VaultKey& key, Half& half)
{
    RecordEncoder encoder(key);
    std::string lines;
    lines.reserve(writeChunkSize + writeChunkSize / 2);
    std::vector<std::string_view> pieces;
    off_t offset = half.begin;
    const auto flush = [&] {
        const std::error_code error = writeAt(fd, lines, offset);
        offset += static_cast<off_t>(lines.size());
        lines.clear();
        return error;
    };
    for (std::size_t i = 0; i < half.entries.size(); ++i) {
        pieces.assign(half.entries[i].begin(), half.entries[i].end());
        const std::size_t start = lines.size();
        if (!encoder.encode(half.salts[i], pieces, lines))
            return Error::SealingFailed;
        half.lines[i].next = removalOf(std::string_view(lines).substr(start));
        lines.push_back('\n');
        if (lines.size() >= writeChunkSize)
            if (const std::error_code error = flush())
                return error;
    }
    if (const std::error_code error = flush())
        return error;
    return offset == half.begin + half.size ? std::error_code{} : make_error_code(Error::SealingFailed);
}

// Whether the half's lines of the new store, open as `fd`, decode with `key` to
// exactly the half's entries, in order.
bool readBackHalf(int fd, const VaultKey& key, const Half& half)
{
    std::size_t index = 0;
    bool equal = true;
    const StoreScan scan = scanRecordRange(fd, half.begin, half.begin + half.size, key, [&](const StoreLine& line) {
        equal = line.fault == RecordFault::None && index < half.entries.size() && line.pieces == half.entries[index];
        ++index;
        return equal;
    });
    return equal && !scan.error && scan.tailSize == 0 && index == half.entries.size();
}

// Reads the new pair back from its temporaries: the key file must open with
// `newPassword` to `key`, and the store must give the entries of both halves, in
// order, and nothing else. The halves are read at once.
std::error_code readBack(const PendingReplace& keyFile, const PendingReplace& storeFile, const VaultKey& key,
                         std::string_view newPassword, const std::array<Half, 2>& halves)
{
    std::string content;
    if (const std::error_code error = readRegularFile(keyFile.location().directory, keyFile.temporaryName(),
                                                      maxKeyFileSize, content))
        return error;
    const MasterCheck check = checkKeyFileContent(content, newPassword);
    if (check.outcome != MasterCheck::Outcome::Match || check.key->bytes != key.bytes)
        return Error::ChangeNotVerified;
    Descriptor file;
    struct stat info {};
    if (const std::error_code error = openRegularFile(storeFile.location().directory, storeFile.temporaryName(),
                                                      O_RDONLY, file, info))
        return error;
    if (info.st_size != halves[1].begin + halves[1].size)
        return Error::ChangeNotVerified;
    bool same[2] = {false, false}; // each half came back from the new store equal to its entries
    runAtOnce({[&] { same[0] = readBackHalf(file.get(), *check.key, halves[0]); },
               [&] { same[1] = readBackHalf(file.get(), *check.key, halves[1]); }});
    return same[0] && same[1] ? std::error_code{} : make_error_code(Error::ChangeNotVerified);
}

} // namespace

void setChangeStepHook(void (*hook)(ChangeStep step)) { stepHook = hook; }

MasterChange changeMasterPassword(const Directory& directory, const VaultKey& currentKey, std::string_view newPassword)
{
    // A Key without Passwords is an empty store, as every command takes it: made
    // empty first, as an append makes it, so that the pair changes as one.
    std::error_code missing;
    if (presenceOf(directory, storeName, missing) == Presence::Missing)
        if ((missing = createEmptyFile(directory, storeName, privateFileMode)) && missing != std::errc::file_exists)
            return failed(ChangeStage::ReadingStore, missing);
    std::array<Half, 2> halves;
    if (MasterChange read = readStore(directory, currentKey, halves); read.error)
        return read;
    halves[1].begin = halves[0].size;
    const std::string salt = makeSalt();
    const VaultKey key = deriveKey(newPassword, salt);
    std::error_code error;

    PendingReplace keyFile;
    if ((error = keyFile.begin(directory, keyName, privateFileMode)))
        return failed(ChangeStage::WritingKey, error);
    reached(ChangeStep::KeyTemporaryMade);
    if ((error = writeAll(keyFile.fd(), keyFileContent(makeVerifier(key), salt))) || (error = keyFile.finish()))
        return failed(ChangeStage::WritingKey, error);
    reached(ChangeStep::KeyTemporaryWritten);

    // The halves are sealed at once while the old pair is copied to its backups;
    // then they are read back at once while the new store is synced.
    PendingReplace storeFile;
    if ((error = storeFile.begin(directory, storeName, privateFileMode)))
        return failed(ChangeStage::WritingStore, error);
    reached(ChangeStep::StoreTemporaryMade);
    std::vector<std::string> backups;
    std::error_code backupError;
    const std::string pair[] = {keyName, storeName};
    runAtOnce({[&] { halves[0].error = sealHalf(storeFile.fd(), key, halves[0]); },
               [&] { halves[1].error = sealHalf(storeFile.fd(), key, halves[1]); },
               [&] { backupError = keepBackups(directory, pair, backups); }});
    if ((error = halves[0].error ? halves[0].error : halves[1].error)) {
        removeBackups(directory, backups);
        return failed(ChangeStage::WritingStore, error);
    }
    if (backupError)
        return failed(ChangeStage::KeepingBackups, backupError);
    reached(ChangeStep::StoreTemporaryWritten);
    std::error_code syncError;
    runAtOnce({[&] { error = readBack(keyFile, storeFile, key, newPassword, halves); },
               [&] { syncError = storeFile.finish(); }});
    if (error || syncError) {
        removeBackups(directory, backups);
        return syncError ? failed(ChangeStage::WritingStore, syncError) : failed(ChangeStage::ReadingBack, error);
    }
    reached(ChangeStep::PairReadBack);
    // The bin is sealed anew, on one thread, while the other marks the old and the
    // new pair for the record (each mark digests a whole store).
    ChangeRecord record{writerTag(directory), std::string(keyFile.temporarySuffix()),
                        std::string(storeFile.temporarySuffix()), backups[0], backups[1], {}, {}, {}, {}, {}, {}, {}};
    BinResealing bin;
    std::error_code marked;
    runAtOnce({[&] { error = bin.begin(directory, currentKey, key, {halves[0].lines, halves[1].lines}); },
               [&] {
                   if (!(marked = markWholeFile(directory, keyName, record.oldKey))
                       && !(marked = markWholeFile(directory, storeName, record.oldStore))
                       && !(marked = markWholeFile(keyFile.location().directory, keyFile.temporaryName(), record.newKey)))
                       marked = markWholeFile(storeFile.location().directory, storeFile.temporaryName(), record.newStore);
               }});
    if (error) {
        removeBackups(directory, backups);
        return failed(ChangeStage::WritingBin, error);
    }
    reached(ChangeStep::BinTemporaryWritten);

    {
        record.binSuffix = bin.file().temporarySuffix();
        const FileLocation& binAt = bin.location();
        PendingReplace recordFile;
        if (!(error = marked) && !(error = markWholeFile(binAt.directory, binAt.name, record.oldBin))
            && !(error = markWholeFile(binAt.directory, bin.file().temporaryName(), record.newBin))
            && !(error = recordFile.begin(directory, recordName, privateFileMode))
            && !(error = writeAll(recordFile.fd(), changeRecordContent(record))) && !(error = recordFile.finish())) {
            reached(ChangeStep::RecordTemporaryWritten);
            error = recordFile.commit();
        }
        if (error) {
            removeBackups(directory, backups);
            return failed(ChangeStage::WritingRecord, error);
        }
    }
    reached(ChangeStep::RecordWritten);

    // From here the change only goes forward; the record lets the next start finish it.
    if ((error = keyFile.commit())) {
        // Nothing is replaced yet: without its record, the change is as if never begun.
        if (!removeStepRecord(directory, recordName)) {
            removeBackups(directory, backups);
            return failed(ChangeStage::Replacing, error);
        }
        keyFile.keepTemporary();
        storeFile.keepTemporary();
        bin.keepTemporary();
        return failed(ChangeStage::Replacing, error, true);
    }
    reached(ChangeStep::KeyReplaced);
    if ((error = storeFile.commit())) {
        storeFile.keepTemporary();
        bin.keepTemporary();
        return failed(ChangeStage::Replacing, error, true);
    }
    reached(ChangeStep::StoreReplaced);
    if ((error = bin.commit())) {
        bin.keepTemporary();
        return failed(ChangeStage::Replacing, error, true);
    }
    reached(ChangeStep::BinReplaced);
    // A record left behind by a failure here names two temporaries that are gone
    // and files unlike their backups: the next recovery only removes it.
    static_cast<void>(removeStepRecord(directory, recordName));
    reached(ChangeStep::RecordRemoved);

    MasterChange result;
    result.keyBackup = backups[0];
    result.storeBackup = backups[1];
    return result;
}

std::string failedStageText(ChangeStage stage)
{
    switch (stage) {
    case ChangeStage::ReadingStore: return "Не удалось прочитать файл Passwords:";
    case ChangeStage::WritingKey: return "Не удалось записать файл Key:";
    case ChangeStage::WritingStore: return "Не удалось записать файл Passwords:";
    case ChangeStage::ReadingBack: return "Не удалось проверить новые Key и Passwords:";
    case ChangeStage::WritingBin: return "Не удалось записать файл " + std::string(binFileName) + ":";
    case ChangeStage::KeepingBackups: return "Не удалось сохранить копии Key и Passwords:";
    case ChangeStage::WritingRecord: return "Не удалось записать файл " + std::string(changeRecordName) + ":";
    case ChangeStage::Replacing: return "Не удалось заменить Key и Passwords:";
    }
    return {};
}

std::string_view failureConsequenceText(bool finishesLater)
{
    return finishesLater ? " Смена будет завершена при следующем запуске менеджера паролей или password-manager-cli."
                         : " Ничего не изменено.";
}

std::string changedText(const MasterChange& change)
{
    return "Мастер-пароль изменен. Прежние Key и Passwords сохранены как " + change.keyBackup + " и "
        + change.storeBackup + "; прежний мастер-пароль открывает теперь только их.";
}

} // namespace vault
