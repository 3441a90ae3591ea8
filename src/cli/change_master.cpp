// Invariant: the master password changes only under the directory lock, after the
// current one matched, the new one passed the registration window's rules and
// every line of the store decoded; the vault does the file work and says how it
// went, this handler asks and tells.
#include "cli/damaged_lines.h"
#include "cli/handlers.h"
#include "cli/master_prompt.h"
#include "cli/rule_text.h"
#include "cli/session.h"
#include "failure_text/failure_text.h"
#include "vault/change_record.h"
#include "vault/key_file.h"
#include "vault/master_change.h"

namespace cli {

namespace {

// What the change was doing when it failed, as the start of its message.
std::string failedStage(vault::ChangeStage stage)
{
    switch (stage) {
    case vault::ChangeStage::ReadingStore: return "Не удалось прочитать файл Passwords: ";
    case vault::ChangeStage::WritingKey: return "Не удалось записать файл Key: ";
    case vault::ChangeStage::WritingStore: return "Не удалось записать файл Passwords: ";
    case vault::ChangeStage::ReadingBack: return "Не удалось проверить новые Key и Passwords: ";
    case vault::ChangeStage::KeepingBackups: return "Не удалось сохранить копии Key и Passwords: ";
    case vault::ChangeStage::WritingRecord: return "Не удалось записать файл " + std::string(vault::changeRecordName) + ": ";
    case vault::ChangeStage::Replacing: return "Не удалось заменить Key и Passwords: ";
    }
    return {};
}

} // namespace

int changeMaster(Session& session)
{
    vault::VaultKey key;
    if (const int status = session.lockAndUnlock(key); status != Done)
        return status;
    std::string problem;
    const auto typed = readNewMasterPassword(
        session.options.has(option::passwordStdin),
        "Новый мастер-пароль не прочитан: с --password-stdin он идет двумя строками после нынешнего.", problem);
    if (!typed)
        return session.fail(Usage, problem);
    const vault::SecureString& password = (*typed)[0];
    if (const std::string refusal = newMasterRefusal(password, (*typed)[1]); !refusal.empty())
        return session.fail(Refused, refusal + "Ничего не изменено.");
    // The current key file opens with the new password exactly when the two are the same.
    if (vault::checkMaster(session.directory, password).outcome == vault::MasterCheck::Outcome::Match)
        return session.fail(Refused, "Новый мастер-пароль совпадает с нынешним. Ничего не изменено.");

    const vault::MasterChange change = vault::changeMasterPassword(session.directory, key, password);
    if (!change.damagedLines.empty())
        return tellDamagedStore(session, change.damagedLines);
    if (change.error)
        return session.fail(FileFailure, failedStage(change.stage) + failure_text::failureText(change.error)
                                             + (change.finishesLater ? " Смена будет завершена при следующем запуске "
                                                                       "менеджера паролей или password-manager-cli."
                                                                     : " Ничего не изменено."));
    session.err << "Мастер-пароль изменен. Прежние Key и Passwords сохранены как " << change.keyBackup << " и "
                << change.storeBackup << "; прежний мастер-пароль открывает теперь только их.\n";
    return Done;
}

} // namespace cli
