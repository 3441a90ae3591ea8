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
        return session.fail(FileFailure, vault::failedStageText(change.stage) + " " + failure_text::failureText(change.error)
                                             + std::string(vault::failureConsequenceText(change.finishesLater)));
    session.err << vault::changedText(change) << '\n';
    return Done;
}

} // namespace cli
