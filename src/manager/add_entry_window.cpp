#include "manager/add_entry_window.h"

#include "manager/save_dialog.h"
#include "ui/typed_secret.h"
#include "ui/window.h"
#include "vault/entry_rules.h"

namespace manager {

void openAddEntryWindow(const vault::Directory& directory)
{
    using namespace ui;
    Window* window = Window::application(QStringLiteral("Сохранение нового пароля"), {500, 450});
    window->line({10, 120}, {490, 120});
    window->text({210, 35}, QStringLiteral("Сохранение нового пароля"), headerFont(19));
    window->text({202, 70}, QStringLiteral("Напишите логин, пароль и название сервиса,"));
    window->text({245, 85}, QStringLiteral("а затем подтвердите сохранение используя мастер-пароль"));
    QLineEdit* service = window->field(QStringLiteral("service"), centred(360, 185, 230, 35));
    QLineEdit* login = window->field(QStringLiteral("login"), centred(360, 250, 230, 35));
    QLineEdit* password = window->field(QStringLiteral("password"), centred(360, 290, 230, 35));
    service->setAccessibleName(QStringLiteral("Название сервиса"));
    login->setAccessibleName(QStringLiteral("Логин"));
    password->setAccessibleName(QStringLiteral("Пароль"));
    window->text({125, 185}, QStringLiteral("Название сервиса:"), textFont(12, Bold));
    window->text({175, 250}, QStringLiteral("Логин:"), textFont(12, Bold));
    window->text({168, 290}, QStringLiteral("Пароль:"), textFont(12, Bold));

    const QFont font = textFont(9);
    const Slot serviceUnusableFirstLine = window->slot("Ser1", {360, 145}, QStringLiteral("В названии сервиса можно использовать"), font);
    const Slot serviceUnusableSecondLine = window->slot("Ser2", {360, 157}, QStringLiteral("только латинский алфавит и цифры"), font);
    const Slot loginNotAscii = window->slot("Log", {360, 217}, QStringLiteral("Логин не может содержать такие символы!"), font);
    const Slot passwordNotAscii = window->slot("Par", {360, 217}, QStringLiteral("Пароль не может содержать такие символы!"), font);
    const Slot bothNotAsciiFirstLine = window->slot("Log_Par1", {360, 211}, QStringLiteral("Логин и пароль не могут"), font);
    const Slot bothNotAsciiSecondLine = window->slot("Log_Par2", {360, 223}, QStringLiteral("содержать такие символы!"), font);
    const Slot serviceEmpty = window->slot("Sev_Space", {360, 154}, QStringLiteral("Это поле не может быть пустым!"), font);
    const Slot loginEmpty = window->slot("Log_Space", {360, 217}, QStringLiteral("Укажите логин!"), font);
    const Slot passwordEmpty = window->slot("Pas_Space", {360, 217}, QStringLiteral("Укажите пароль!"), font);
    const Slot bothEmpty = window->slot("Log_Pas_Space", {360, 217}, QStringLiteral("Укажите логин и пароль!"), font);

    auto checkThenConfirm = [=] {
        window->hideSlots();
        const vault::SecureString serviceText = secureUtf8(service->text());
        const vault::SecureString loginText = secureUtf8(login->text());
        const vault::SecureString passwordText = secureUtf8(password->text());
        const vault::EntryProblems problems = vault::checkEntry(serviceText, loginText, passwordText);
        // Two independent choices, empty fields first: the service's message, then
        // one message for the login and the password together, or for either alone.
        if (problems.serviceEmpty || problems.loginEmpty || problems.passwordEmpty) {
            if (problems.serviceEmpty)
                serviceEmpty.show();
            if (problems.loginEmpty && problems.passwordEmpty)
                bothEmpty.show();
            else if (problems.loginEmpty)
                loginEmpty.show();
            else if (problems.passwordEmpty)
                passwordEmpty.show();
            return;
        }
        if (problems.any()) {
            if (problems.serviceUnusable)
                showSlots({serviceUnusableFirstLine, serviceUnusableSecondLine});
            if (problems.loginNotAscii && problems.passwordNotAscii)
                showSlots({bothNotAsciiFirstLine, bothNotAsciiSecondLine});
            else if (problems.loginNotAscii)
                loginNotAscii.show();
            else if (problems.passwordNotAscii)
                passwordNotAscii.show();
            return;
        }
        openSaveDialog(directory, {window, service, login, password});
    };
    window->button(QStringLiteral("Pass_Save"), ButtonStyle::Primary, QStringLiteral("Сохранить пароль"),
                   headerFont(12), topLeft(150, 350, 210, 50), checkThenConfirm);
    window->open();
}

} // namespace manager
