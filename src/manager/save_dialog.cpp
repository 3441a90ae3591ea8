/*
 * Asks for the master password over an entry being added and, on each click, goes through one
 * chain of checks: the key, the entry's window, its characters, its size, then sealing and
 * appending. The first step that fails reports itself and ends the click with both windows still
 * open, so the user can correct and click again. Only a finished append shows the notice and
 * closes them.
 */
#include "manager/save_dialog.h"

#include "files/errors.h"
#include "manager/master_step.h"
#include "ui/failure_window.h"
#include "ui/typed_secret.h"
#include "vault/charset.h"
#include "vault/record.h"
#include "vault/store.h"

namespace manager {

namespace {

void openSavedNotice()
{
    ui::Window* notice = ui::Window::application(QString(), {320, 100});
    notice->text({160, 47}, QStringLiteral("Пароль успешно сохранен!"), ui::headerFont(15));
    notice->open();
}

} // namespace

void openSaveDialog(const vault::Directory& directory, const EntryFields& fields)
{
    using namespace ui;
    Window* dialog = Window::dialog(QString(), {330, 240});
    dialog->text({165, 40}, QStringLiteral("Введите мастер-пароль:"), headerFont(15));
    QLineEdit* master = dialog->maskedField(QStringLiteral("Confirm"), centred(164, 105, 230, 35));
    master->setAccessibleName(QStringLiteral("Мастер-пароль"));
    const QFont font = textFont(9);
    const MasterSlots masterSlots{
        dialog->slot("Master_err", {164, 75}, QStringLiteral("Неверный мастер-пароль!"), font),
        dialog->slot("Master_err_ASCII", {164, 75}, QStringLiteral("Мастер-пароль не может содержать такие символы!"), font),
    };
    // What makes this entry unsavable: nothing is saved in any of these cases.
    const Slot windowClosed = dialog->slot("Master_err_Closed", {164, 75}, QStringLiteral("Окно этой записи уже закрыто!"), font);
    const Slot fieldsNotAscii = dialog->slot("Master_err_Fields", {164, 75}, QStringLiteral("Запись содержит недопустимые символы!"), font);
    const Slot tooLong = dialog->slot("Master_err_Size", {164, 75}, QStringLiteral("Запись слишком длинная!"), font);
    dialog->showPasswordToggle(QStringLiteral("Pass_Conf_1C"), {120, 140}, QStringLiteral("Показать пароль"), {master});

    // Captured by value, since the clicks come after openSaveDialog has returned: the directory
    // and the pointers are the lambda's own copies. The copied QPointers still turn null when
    // their widgets are destroyed.
    auto save = [=] {
        // All five messages stand at the same point, so the one from the last click must go before
        // another shows.
        dialog->hideSlots();
        const std::optional<vault::VaultKey> key = unlockWithMaster(directory, master->text(), masterSlots);
        if (!key)
            return;
        // The fields are read now, not when the dialog opened: they may have been edited since.
        if (!fields.window || !fields.service || !fields.login || !fields.password)
            return windowClosed.show();
        if (!isAscii(fields.service->text()) || !isAscii(fields.login->text()) || !isAscii(fields.password->text()))
            return fieldsNotAscii.show();
        // The text is ASCII by now, so each character gives one byte and the sizes below are those
        // of the typed text.
        const vault::SecureString service = secureLatin1(fields.service->text());
        const vault::SecureString login = secureLatin1(fields.login->text());
        const vault::SecureString password = secureLatin1(fields.password->text());
        const std::string salt = vault::makeSalt();
        // The store reader refuses longer lines: such an entry would hide every other one.
        if (vault::recordSize(salt.size(), service.size(), login.size(), password.size()) > vault::maxRecordSize)
            return tooLong.show();
        const auto record = vault::encodeRecord(*key, salt, service, login, password);
        // A record that could not be sealed leaves the store untouched and is reported the same
        // way as a failed write.
        const std::error_code error = record ? vault::appendRecord(directory, *record) : make_error_code(vault::Error::SealingFailed);
        if (error)
            return openFailureWindow(QStringLiteral("записать"), vault::storeFileName, error);

        openSavedNotice();
        dialog->close();
        // Closed only after the append succeeded, since this window holds the only typed copy of
        // the entry the dialog knows of.
        fields.window->close();
    };
    dialog->button(QStringLiteral("Save"), ButtonStyle::Primary, QStringLiteral("Сохранить"), headerFont(10),
                   topLeft(91, 170, 150, 50), save);
    dialog->open();
}

} // namespace manager
