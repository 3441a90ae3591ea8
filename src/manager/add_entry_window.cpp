#include "manager/add_entry_window.h"

#include "manager/save_dialog.h"
#include "ui/text_rules.h"
#include "ui/window.h"
#include "vault/charset.h"

#include <string>

namespace manager {

void openAddEntryWindow(const vault::Directory& directory)
{
    using namespace ui;
    Window* Pass_Saver = Window::application(QStringLiteral("Сохранение нового пароля"), {500, 450});
    Pass_Saver->line({10, 120}, {490, 120});
    Pass_Saver->text({210, 35}, QStringLiteral("Сохранение нового пароля"), headerFont(19));
    Pass_Saver->text({202, 70}, QStringLiteral("Напишите логин, пароль и название сервиса,"));
    Pass_Saver->text({245, 85}, QStringLiteral("а затем подтвердите сохранение используя мастер-пароль"));
    QLineEdit* service = Pass_Saver->field(QStringLiteral("service"), centred(360, 185, 230, 35));
    QLineEdit* login = Pass_Saver->field(QStringLiteral("login"), centred(360, 250, 230, 35));
    QLineEdit* password = Pass_Saver->field(QStringLiteral("password"), centred(360, 290, 230, 35));
    Pass_Saver->text({125, 185}, QStringLiteral("Название сервиса:"), textFont(12, Bold));
    Pass_Saver->text({175, 250}, QStringLiteral("Логин:"), textFont(12, Bold));
    Pass_Saver->text({168, 290}, QStringLiteral("Пароль:"), textFont(12, Bold));

    const QFont font = textFont(9);
    const Slot Ser1 = Pass_Saver->slot("Ser1", {360, 145}, QStringLiteral("В названии сервиса можно использовать"), font);
    const Slot Ser2 = Pass_Saver->slot("Ser2", {360, 157}, QStringLiteral("только латинский алфавит и цифры"), font);
    const Slot Log = Pass_Saver->slot("Log", {360, 217}, QStringLiteral("Логин не может содержать такие символы!"), font);
    const Slot Par = Pass_Saver->slot("Par", {360, 217}, QStringLiteral("Пароль не может содержать такие символы!"), font);
    const Slot Log_Par1 = Pass_Saver->slot("Log_Par1", {360, 211}, QStringLiteral("Логин и пароль не могут"), font);
    const Slot Log_Par2 = Pass_Saver->slot("Log_Par2", {360, 223}, QStringLiteral("содержать такие символы!"), font);
    const Slot Sev_Space = Pass_Saver->slot("Sev_Space", {360, 154}, QStringLiteral("Это поле не может быть пустым!"), font);
    const Slot Log_Space = Pass_Saver->slot("Log_Space", {360, 217}, QStringLiteral("Укажите логин!"), font);
    const Slot Pas_Space = Pass_Saver->slot("Pas_Space", {360, 217}, QStringLiteral("Укажите пароль!"), font);
    const Slot Log_Pas_Space = Pass_Saver->slot("Log_Pas_Space", {360, 217}, QStringLiteral("Укажите логин и пароль!"), font);

    auto Master_saver = [=] {
        const QString serviceText = service->text();
        const QString loginText = login->text();
        const QString passwordText = password->text();
        // A service name is accepted when it holds a Latin letter or a digit. It
        // must also be ASCII: the store holds ASCII only, so such a name could
        // never be saved.
        const bool N_Ser = containsClass(serviceText.toLower(), std::string(vault::latinLetters) + std::string(vault::digits));
        const bool serviceBad = !N_Ser || !isAscii(serviceText);
        hideSlots({Ser1, Ser2, Log, Par, Log_Par1, Log_Par2, Sev_Space, Log_Space, Pas_Space, Log_Pas_Space});
        const bool noService = serviceText.isEmpty();
        const bool noLogin = loginText.isEmpty();
        const bool noPassword = passwordText.isEmpty();
        const bool loginBad = !isAscii(loginText);
        const bool passwordBad = !isAscii(passwordText);
        // Two independent choices, empty fields first: the service's message, then
        // one message for the login and the password together, or for either alone.
        if (noService || noLogin || noPassword) {
            if (noService)
                Sev_Space.show();
            if (noLogin && noPassword)
                Log_Pas_Space.show();
            else if (noLogin)
                Log_Space.show();
            else if (noPassword)
                Pas_Space.show();
            return;
        }
        if (serviceBad || loginBad || passwordBad) {
            if (serviceBad)
                showSlots({Ser1, Ser2});
            if (loginBad && passwordBad)
                showSlots({Log_Par1, Log_Par2});
            else if (loginBad)
                Log.show();
            else if (passwordBad)
                Par.show();
            return;
        }
        openSaveDialog(directory, {Pass_Saver, service, login, password});
    };
    Pass_Saver->button(QStringLiteral("Pass_Save"), ButtonStyle::Primary, QStringLiteral("Сохранить пароль"),
                       headerFont(12), topLeft(150, 350, 210, 50), Master_saver);
    Pass_Saver->open();
}

} // namespace manager
