#include "registration/registration_window.h"

#include "manager/main_window.h"
#include "manager/master_password.h"
#include "registration/master_rules.h"
#include "registration/symbols_window.h"
#include "ui/event_loop.h"
#include "ui/failure_window.h"
#include "ui/window.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <string>

namespace registration {

namespace {

// The registration success dialog; its button hands over to the main window.
void openDone(const vault::Directory& directory, ui::Window* okno_regi)
{
    using namespace ui;
    Window* done = Window::dialog(QString(), {400, 200});
    done->line({10, 75}, {390, 75});
    done->text({200, 35}, QStringLiteral("Мастер-пароль успешно сохранен!"), headerFont(15));
    auto Destroy = [done, okno_regi = QPointer<Window>(okno_regi), directory] {
        done->close();
        if (okno_regi)
            okno_regi->close();
        closeSymbolsWindow();
        manager::openMainWindow(directory);
    };
    done->button(QStringLiteral("exit_but"), ButtonStyle::Primary, QStringLiteral("Перейти в менеджер паролей"),
                 headerFont(12), topLeft(60, 110, 275, 50), Destroy);
    done->open();
}

} // namespace

void openRegistrationWindow(const vault::Directory& directory)
{
    using namespace ui;
    Window* okno_regi = Window::application(QStringLiteral("Регистрация"), {600, 500});
    okno_regi->becomeDialogOwner();

    okno_regi->text({250, 40}, QStringLiteral("Создание нового пользователя"), headerFont(20));
    okno_regi->text({220, 85}, QStringLiteral("Придумайте себе имя пользователя и мастер-пароль"));
    okno_regi->text({306, 105},
                    QStringLiteral("Этот мастер пароль будет использоваться для просмотра сохраненных паролей "));
    okno_regi->line({20, 150}, {580, 150});
    QLineEdit* username = okno_regi->field(QStringLiteral("username"), centred(407, 210, 325, 34));
    okno_regi->text({145, 208}, QStringLiteral("Имя пользователя:"), textFont(11, Bold));
    QLineEdit* password1 = okno_regi->maskedField(QStringLiteral("password1"), centred(407, 270, 325, 34));
    QLineEdit* password2 = okno_regi->maskedField(QStringLiteral("password2"), centred(407, 310, 325, 34));
    okno_regi->text({158, 269}, QStringLiteral("Мастер-пароль:"), textFont(11, Bold));
    okno_regi->text({130, 309}, QStringLiteral("Повтор мастер-пароля:"), textFont(11, Bold));

    auto Pass_Conf_changed = [password1, password2](bool checked) {
        const int Sh_pass = checked ? 1 : 0;
        showInClear({password1, password2}, Sh_pass == 1);
    };
    okno_regi->toggle(QStringLiteral("Pass_Conf"), {255, 350}, QString(), Pass_Conf_changed);
    okno_regi->text({330, 349}, QStringLiteral("Показать пароль"), textFont(10));
    okno_regi->button(QStringLiteral("Allowed_sym"), ButtonStyle::Link, QStringLiteral("Разрешенные символы"),
                      textFont(10, Underline), topLeft(410, 340, 155, 20), openSymbolsWindow);

    const QFont small = textFont(8);
    const QFont message = textFont(10);
    const Slot Ascii1 = okno_regi->slot("Ascii1", {408, 234}, QStringLiteral("Мастер-пароль должен содержать только"), small);
    const Slot Ascii2 = okno_regi->slot("Ascii2", {408, 247}, QStringLiteral("латинские буквы, цифры и знаки пунктуации!"), small);
    const Slot No_username = okno_regi->slot("No_username", {408, 178}, QStringLiteral("Введите имя пользователя!"), message);
    const Slot Diff_pass = okno_regi->slot("Diff_pass", {405, 238}, QStringLiteral("Мастер-пароли не совпадают!"), message);
    const Slot Pass_2easy = okno_regi->slot("Pass_2easy", {405, 238}, QStringLiteral("Мастер-пароль слишком короткий, добавьте символов!"), message);
    const Slot Space_in_pass = okno_regi->slot("Space_in_pass", {405, 238}, QStringLiteral("Мастер-пароль не может содержать пробелы!"), message);
    const Slot No_pass = okno_regi->slot("No_pass", {410, 238}, QStringLiteral("Введите мастер-пароль!"), message);
    const Slot Num_sym_2easy1 = okno_regi->slot("Num_sym_2easy1", {408, 234}, QStringLiteral("Мастер-пароль слишком простой,"), small);
    const Slot Num_sym_2easy2 = okno_regi->slot("Num_sym_2easy2", {408, 247}, QStringLiteral("добавьте цифр и допустимых знаков пунктцации!"), small);
    const Slot Sym_Lat_2easy1 = okno_regi->slot("Sym_Lat_2easy1", {408, 234}, QStringLiteral("Мастер-пароль слишком простой,"), small);
    const Slot Sym_Lat_2easy2 = okno_regi->slot("Sym_Lat_2easy2", {408, 247}, QStringLiteral("добавьте знаков пунктуации и символов латинского алфавита!"), small);
    const Slot Num_Lat_2easy1 = okno_regi->slot("Num_Lat_2easy1", {408, 234}, QStringLiteral("Мастер-пароль слишком простой,"), small);
    const Slot Num_Lat_2easy2 = okno_regi->slot("Num_Lat_2easy2", {408, 247}, QStringLiteral("добавьте цифр и символов латинского алфавита!"), small);
    const Slot Num_2easy = okno_regi->slot("Num_2easy", {408, 238}, QStringLiteral("Мастер-пароль слишком простой, добавьте цифр!"), message);
    const Slot Sym_2easy1 = okno_regi->slot("Sym_2easy1", {408, 234}, QStringLiteral("Мастер-пароль слишком простой,"), small);
    const Slot Sym_2easy2 = okno_regi->slot("Sym_2easy2", {408, 247}, QStringLiteral("добавьте символов латинского алфавита!"), small);
    const Slot Lat_2easy1 = okno_regi->slot("Lat_2easy1", {408, 234}, QStringLiteral("Мастер-пароль слишком простой,"), small);
    const Slot Lat_2easy2 = okno_regi->slot("Lat_2easy2", {408, 247}, QStringLiteral("добавьте знаков пунктуации!"), small);

    auto Register = [=] {
        const QString first = password1->text();
        hideSlots({Ascii1, Ascii2, No_username, Diff_pass, Pass_2easy, Space_in_pass,
                   No_pass, Num_sym_2easy1, Num_sym_2easy2, Sym_Lat_2easy1, Sym_Lat_2easy2,
                   Num_Lat_2easy1, Num_Lat_2easy2, Num_2easy, Sym_2easy1, Sym_2easy2,
                   Lat_2easy1, Lat_2easy2});
        switch (judgeRegistration(username->text(), first, password2->text())) {
        case MasterVerdict::SpaceInPassword: return showSlots({Space_in_pass});
        case MasterVerdict::NothingTyped: return showSlots({No_username, No_pass});
        case MasterVerdict::NoUserName: return showSlots({No_username});
        case MasterVerdict::NoPassword: return showSlots({No_pass});
        case MasterVerdict::NotAscii: return showSlots({Ascii1, Ascii2});
        case MasterVerdict::PasswordsDiffer: return showSlots({Diff_pass});
        case MasterVerdict::TooShort: return showSlots({Pass_2easy});
        case MasterVerdict::NeedDigitsAndSymbols: return showSlots({Num_sym_2easy1, Num_sym_2easy2});
        case MasterVerdict::NeedSymbolsAndLetters: return showSlots({Sym_Lat_2easy1, Sym_Lat_2easy2});
        case MasterVerdict::NeedDigitsAndLetters: return showSlots({Num_Lat_2easy1, Num_Lat_2easy2});
        case MasterVerdict::NeedDigits: return showSlots({Num_2easy});
        case MasterVerdict::NeedLetters: return showSlots({Sym_2easy1, Sym_2easy2});
        case MasterVerdict::NeedSymbols: return showSlots({Lat_2easy1, Lat_2easy2});
        case MasterVerdict::Accepted: break;
        }

        const vault::SecureString master = manager::secureLatin1(first);
        const vault::KeyFileWrite written = vault::createKeyFile(directory, {master.data(), master.size()});
        if (written.error)
            return openFailureWindow(QStringLiteral("записать"), std::string(vault::keyFileName), written.error);
        openDone(directory, okno_regi);
        if (written.backup)
            openBackupNotice(std::string(vault::keyFileName), *written.backup);
        ui::loop::runAfterLastWindow([directory] {
            if (const std::error_code error = vault::ensureStore(directory))
                openFailureWindow(QStringLiteral("создать"), std::string(vault::storeFileName), error);
        });
    };
    okno_regi->button(QStringLiteral("clc"), ButtonStyle::Primary, QStringLiteral("Зарегистрироваться"),
                      headerFont(12), topLeft(190, 400, 230, 50), Register);
    okno_regi->open();
}

} // namespace registration
