#include "app/gate.h"

#include "app/agreement.h"
#include "app/disclaimer_window.h"
#include "manager/main_window.h"
#include "registration/registration_window.h"
#include "ui/event_loop.h"
#include "ui/failure_window.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <string>

namespace app {

namespace {

const std::string keyFile(vault::keyFileName);
const std::string storeFile(vault::storeFileName);

// Opens the first window of a gate run; false when all it could do was report a failure.
bool openFirstWindow(const vault::Directory& directory)
{
    std::error_code error;
    const AgreementState agreement = readAgreement(directory, error);
    if (agreement == AgreementState::Unreadable) {
        ui::openFailureWindow(QStringLiteral("прочитать"), agreementFileName, error);
        return false;
    }
    if (agreement != AgreementState::Accepted)
        return openDisclaimerWindow(directory);
    // Only "exists" and "no such file" are answers: a name that cannot be checked
    // must not be taken for a missing one, which would lead to emptying the store.
    auto check = [&directory, &error](const std::string& name, vault::Presence& presence) {
        presence = vault::presenceOf(directory, name, error);
        if (presence == vault::Presence::Unknown)
            ui::openFailureWindow(QStringLiteral("проверить"), name, error);
        return presence != vault::Presence::Unknown;
    };
    vault::Presence key = vault::Presence::Unknown;
    vault::Presence store = vault::Presence::Unknown;
    if (!check(keyFile, key) || !check(storeFile, store))
        return false;
    if (key == vault::Presence::Present && store == vault::Presence::Present) {
        manager::openMainWindow(directory);
        return true;
    }
    // A store with content is kept as a backup before it is emptied: without its
    // key file it cannot be opened now, but a restored key file opens it again.
    const vault::StorePreparation prepared = vault::prepareEmptyStore(directory);
    if (prepared.error) {
        ui::openFailureWindow(QStringLiteral("подготовить"), storeFile, prepared.error);
        return false;
    }
    registration::openRegistrationWindow(directory);
    if (prepared.backup)
        ui::openBackupNotice(storeFile, *prepared.backup);
    return true;
}

bool agreementExists(const vault::Directory& directory)
{
    std::error_code error;
    return vault::presenceOf(directory, agreementFileName, error) != vault::Presence::Missing;
}

bool storeMissing(const vault::Directory& directory)
{
    std::error_code error;
    return vault::presenceOf(directory, storeFile, error) == vault::Presence::Missing;
}

} // namespace

void runGate(const vault::Directory& directory, std::function<void()> then)
{
    if (openFirstWindow(directory) && then)
        ui::loop::runAfterLastWindow(std::move(then));
}

void runStartUp(const vault::Directory& directory)
{
    // Step 3: from an accepted disclaimer on to registration.
    auto step3 = [directory] {
        std::error_code error;
        if (readAgreement(directory, error) == AgreementState::Accepted && storeMissing(directory))
            runGate(directory, {});
    };
    // Step 2: the agreement file went missing during step 1.
    auto step2 = [directory, step3] {
        if (!agreementExists(directory))
            runGate(directory, step3);
        else
            step3();
    };
    runGate(directory, step2);
}

} // namespace app
