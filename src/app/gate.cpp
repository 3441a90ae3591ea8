#include "app/gate.h"

#include "app/agreement.h"
#include "app/disclaimer_window.h"
#include "manager/main_window.h"
#include "registration/registration_window.h"
#include "ui/event_loop.h"
#include "ui/failure_window.h"
#include "vault/file_io.h"
#include "vault/key_file.h"
#include "vault/store.h"

namespace app {

namespace {

// Leaves an empty store: one with content is removed and made anew, an empty one
// is cut to length zero. The key file is not touched.
std::error_code prepareStore(const std::filesystem::path& directory)
{
    const auto store = directory / vault::Store_File_Name;
    if (vault::Store_Has_Content(directory)) {
        std::error_code error;
        std::filesystem::remove(store, error);
        if (error)
            return error;
    }
    return vault::Truncate_File(store, vault::Private_File_Mode);
}

// Opens the first window of a gate run.
void openFirstWindow(const std::filesystem::path& directory)
{
    std::error_code error;
    const AgreementState agreement = readAgreement(directory, error);
    if (agreement == AgreementState::Unreadable) {
        ui::openFailureWindow(QStringLiteral("прочитать"), directory / Agreement_File_Name, error);
        return;
    }
    if (agreement != AgreementState::Accepted) {
        User_Agreement_Conf(directory);
        return;
    }
    if (vault::File_Exists(directory / vault::Key_File_Name) && vault::File_Exists(directory / vault::Store_File_Name)) {
        manager::Key_Program(directory);
        return;
    }
    if (const std::error_code storeError = prepareStore(directory)) {
        ui::openFailureWindow(QStringLiteral("подготовить"), directory / vault::Store_File_Name, storeError);
        return;
    }
    registration::Open_Registration(directory);
}

bool agreementExists(const std::filesystem::path& directory)
{
    return vault::File_Exists(directory / Agreement_File_Name);
}

} // namespace

void User_Agreement(const std::filesystem::path& directory, std::function<void()> then)
{
    openFirstWindow(directory);
    if (then)
        ui::loop::runAfterLastWindow(std::move(then));
}

void Start_Up(const std::filesystem::path& directory)
{
    // Step 3: from an accepted disclaimer on to registration.
    auto step3 = [directory] {
        std::error_code error;
        if (readAgreement(directory, error) == AgreementState::Accepted
            && !vault::File_Exists(directory / vault::Store_File_Name))
            User_Agreement(directory, {});
    };
    // Step 2: the agreement file went missing during step 1.
    auto step2 = [directory, step3] {
        if (!agreementExists(directory))
            User_Agreement(directory, step3);
        else
            step3();
    };
    User_Agreement(directory, step2);
}

} // namespace app
