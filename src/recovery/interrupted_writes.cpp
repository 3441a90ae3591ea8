/*
 * Runs the vault's two repairs in turn and puts what each reports into Russian sentences. An error
 * in either one fills `failure` and returns at once, so a failed change of master password leaves
 * the append untried and a failure of either leaves the sweep undone. Without an error, what was
 * finished, undone or left to another machine gathers in `notes`, in the order of the steps.
 */
#include "recovery/interrupted_writes.h"

#include "failure_text/failure_text.h"
#include "files/errors.h"
#include "vault/change_record.h"
#include "vault/leftovers.h"
#include "vault/store.h"

namespace recovery {

namespace {

const std::string nothingChanged = "Ничего не изменено.";

// A record that came with a sync tool from another machine or directory is left to it.
std::string foreignRecordNote(std::string_view name)
{
    return "Файл " + std::string(name)
        + " оставлен другой машиной или другим каталогом (он пришел с синхронизацией) и не тронут: его завершит та "
          "машина. Если там он уже не нужен, удалите его.";
}

// Why a change cut short could not be finished, and how to go back to the old pair
// where the record cannot lead forward.
std::vector<std::string> unfinishedChange(const vault::ChangeRecovery& recovery)
{
    std::vector<std::string> lines{"Не удалось завершить прерванную смену мастер-пароля:",
                                   failure_text::changeFailureText(recovery)};
    // Only these four errors get the way back by hand, which makes four lines of text; any other
    // error gives three: the heading, the reason and the closing line. The exact backup names are
    // known only from the record, so without one the user is told the pattern to look for.
    if (recovery.error == vault::Error::ChangeFileLost || recovery.error == vault::Error::ChangeRecordDamaged
        || recovery.error == vault::Error::ChangeFileReplaced || recovery.error == vault::Error::ChangeFileMissing)
        lines.push_back((recovery.record ? "Прежние Key и Passwords сохранены как " + recovery.record->keyBackup + " и "
                                               + recovery.record->storeBackup
                                         : std::string("Прежние Key и Passwords — в последних Key.backup-… и Passwords.backup-…"))
                        + ": скопируйте их под прежними именами и удалите файл " + std::string(vault::changeRecordName) + ".");
    lines.push_back(nothingChanged);
    return lines;
}

} // namespace

Recovered finishInterruptedWrites(const vault::Directory& directory, bool sweep)
{
    Recovered recovered;
    const vault::ChangeRecovery change = vault::finishMasterChange(directory);
    if (change.error) {
        recovered.failure = unfinishedChange(change);
        return recovered;
    }
    // A foreign record is a note, not a failure: the recovery goes on to the append.
    if (change.foreign)
        recovered.notes.push_back(foreignRecordNote(vault::changeRecordName));
    // `record` is read here without a check, so this relies on `finished` being set only together
    // with a record.
    if (change.finished)
        recovered.notes.push_back("Прерванная смена мастер-пароля завершена: действует новый мастер-пароль, прежний открывает только "
                                  + change.record->keyBackup + " и " + change.record->storeBackup + ".");
    const vault::AppendRecovery append = vault::undoCutAppend(directory);
    if (append.error) {
        // Only `failure` is assigned: notes already made about the change stay in the result, so a
        // caller can get both.
        recovered.failure = {"Не удалось отменить прерванное добавление записей:", failure_text::failureText(append.error),
                             nothingChanged};
        return recovered;
    }
    if (append.undone)
        recovered.notes.push_back("Прерванное добавление записей отменено: в файле Passwords только записи, что были до него.");
    if (append.foreign)
        recovered.notes.push_back(foreignRecordNote(vault::appendRecordName));
    // Reached only when both steps ended without an error, so after a failed one the temporaries
    // are still there for the next attempt.
    if (sweep)
        vault::removeLeftoverTemporaries(directory);
    return recovered;
}

} // namespace recovery
