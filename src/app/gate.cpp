#include "app/gate.h"

#include "app/disclaimer_window.h"
#include "manager/main_window.h"
#include "registration/registration_window.h"
#include "ui/event_loop.h"
#include "ui/failure_window.h"
#include "vault/agreement_file.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <string>

namespace app {

namespace {

const std::string agreementFile(vault::agreementFileName);
const std::string keyFile(vault::keyFileName);
const std::string storeFile(vault::storeFileName);

// Opens the first window of a gate run; false when all it could do was report a failure.
bool openFirstWindow(const vault::Directory& directory)
{
    std::error_code error;
    const vault::AgreementState agreement = vault::readAgreement(directory, error);
    if (agreement == vault::AgreementState::Unreadable) {
        ui::openFailureWindow(QStringLiteral("прочитать"), agreementFile, error);
        return false;
    }
    if (agreement != vault::AgreementState::Accepted)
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
    registration::openRegistrationWindow(directory, [directory] { manager::openMainWindow(directory); });
    if (prepared.backup)
        ui::openKeylessStoreNotice(*prepared.backup);
    return true;
}

bool agreementExists(const vault::Directory& directory)
{
    std::error_code error;
    return vault::presenceOf(directory, agreementFile, error) != vault::Presence::Missing;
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
    // Each window of a run may change what the next one should show, so the gate
    // runs again once they close: the disclaimer just accepted leads on to
    // registration, and an agreement file removed meanwhile asks again.
    // Third run: an accepted disclaimer with no store yet goes on to registration.
    auto third = [directory] {
        std::error_code error;
        if (vault::readAgreement(directory, error) == vault::AgreementState::Accepted && storeMissing(directory))
            runGate(directory, {});
    };
    // Second run: the agreement file went missing during the first.
    auto second = [directory, third] {
        if (!agreementExists(directory))
            runGate(directory, third);
        else
            third();
    };
    runGate(directory, second);
}

} // namespace app
