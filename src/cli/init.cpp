// Invariant: init writes only into a directory that holds neither a key file nor
// a store, under the directory lock, after the agreement was accepted and the
// master password passed the registration window's rules; it writes what the
// program's first start and registration write, so that the program opens its
// main window on them.
#include "cli/handlers.h"
#include "cli/master_prompt.h"
#include "cli/rule_text.h"
#include "cli/session.h"
#include "failure_text/failure_text.h"
#include "vault/agreement_file.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <unistd.h>

#include <array>
#include <optional>

namespace cli {

namespace {

// Tries at the terminal before init gives up, as passwd allows.
constexpr int maxPasswordAttempts = 3;

// Refuses a directory where a key file or a store already bears its name.
int refuseExistingVault(Session& session)
{
    for (const std::string_view fileName : {vault::keyFileName, vault::storeFileName}) {
        const std::string name(fileName);
        std::error_code error;
        switch (vault::presenceOf(session.directory, name, error)) {
        case vault::Presence::Missing: break;
        case vault::Presence::Present:
            return session.fail(Refused, "В каталоге уже есть файл " + name
                                             + ": менеджер паролей здесь уже начат. Ничего не изменено.");
        case vault::Presence::Unknown:
            return session.fail(FileFailure, "Не удалось проверить файл " + name + ": "
                                                 + failure_text::failureText(error) + " Ничего не изменено.");
        }
    }
    return Done;
}

// The agreement, as the first start shows it, accepted by a flag or at the terminal.
int acceptAgreement(Session& session)
{
    if (session.options.has(option::acceptAgreement))
        return Done;
    if (!::isatty(STDIN_FILENO))
        return session.fail(Usage, "Условия использования принимают на терминале; в сценарии прочитайте их "
                                   "(«password-manager-cli init» в терминале) и добавьте --accept-agreement. "
                                   "Ничего не изменено.");
    session.err << vault::disclaimerFileText;
    const auto answer = readAnswer("Принимаете условия использования? (да/нет, можно y/n): ");
    if (answer && (*answer == "да" || *answer == "Да" || *answer == "д" || *answer == "yes" || *answer == "y" || *answer == "Y"))
        return Done;
    return session.fail(Refused, "Условия использования не приняты. Ничего не изменено.");
}

int writeFailure(Session& session, const std::string_view fileName, std::error_code error)
{
    return session.fail(FileFailure, "Не удалось записать файл " + std::string(fileName) + ": "
                                         + failure_text::failureText(error));
}

} // namespace

int initVault(Session& session)
{
    if (const int status = session.lockDirectory(); status != Done)
        return status;
    if (const int status = refuseExistingVault(session); status != Done)
        return status;
    if (const int status = acceptAgreement(session); status != Done)
        return status;
    // At the terminal a refused password is asked again, with the rule's message, as
    // the registration window lets one type again; lines of standard input are not.
    const bool fromStandardInput = session.options.has(option::passwordStdin);
    std::optional<std::array<vault::SecureString, 2>> typed;
    for (int attempt = 1;; ++attempt) {
        std::string problem;
        typed = readNewMasterPassword(fromStandardInput,
                                      "Мастер-пароль не прочитан: с --password-stdin он идет двумя строками.", problem);
        if (!typed)
            return session.fail(Usage, problem);
        const std::string refusal = newMasterRefusal((*typed)[0], (*typed)[1]);
        if (refusal.empty())
            break;
        if (fromStandardInput || attempt == maxPasswordAttempts)
            return session.fail(Refused, refusal + "Ничего не изменено.");
        session.err << refusal << "Введите мастер-пароль еще раз.\n";
    }
    const vault::SecureString& password = (*typed)[0];

    // The key file comes last: until it exists, the program's start takes the
    // directory for a new one and registers anew, whatever else was written.
    if (std::error_code error = vault::writeDisclaimer(session.directory); error
        || (error = vault::appendVerdict(session.directory, true)))
        return writeFailure(session, vault::agreementFileName, error);
    if (const std::error_code error = vault::ensureStore(session.directory))
        return writeFailure(session, vault::storeFileName, error);
    if (const vault::KeyFileWrite written = vault::createKeyFile(session.directory, password); written.error)
        return writeFailure(session, vault::keyFileName, written.error);
    session.err << "Хранилище создано: условия приняты (user_agreement), мастер-пароль задан (Key), записей пока нет "
                   "(пустой Passwords). Запустите в этом каталоге password-manager или добавьте запись: "
                   "password-manager-cli add СЕРВИС ЛОГИН.\n";
    return Done;
}

} // namespace cli
