/*
 * Builds the registration form and, when its button is pressed, judges the fields, writes the key
 * file and opens a success dialog whose button hands over to the caller. The message slots are
 * made once, with the form; each press hides them all, then shows the one or two that fit the
 * verdict and stops there. Only an accepted password gets as far as the key file. The user name is
 * judged but goes no further: the key file is made from the password alone.
 */
#include "registration/registration_window.h"

#include "registration/master_rules.h"
#include "registration/symbols_window.h"
#include "ui/event_loop.h"
#include "ui/failure_window.h"
#include "ui/typed_secret.h"
#include "ui/vault_text.h"
#include "ui/window.h"
#include "vault/key_file.h"
#include "vault/store.h"

namespace registration {

namespace {

// The success dialog; its button closes the registration and hands over.
void openDoneDialog(ui::Window* registration, std::function<void()> handOver)
{
    using namespace ui;
    Window* done = Window::dialog(QString(), {400, 200});
    done->line({10, 75}, {390, 75});
    done->text({200, 35}, QStringLiteral("Мастер-пароль успешно сохранен!"), headerFont(15));
    // The registration window can be gone before this button is pressed, so it is held by a
    // QPointer, which turns null when the window is destroyed. `handOver` is copied in, as the
    // handler outlives this call.
    auto goOn = [done, registration = QPointer<Window>(registration), handOver] {
        done->close();
        if (registration)
            registration->close();
        // The symbols window is opened from a link of its own, so it is closed separately here,
        // whether or not the link was ever used.
        closeSymbolsWindow();
        // Last, after the windows of the registration have been told to close.
        handOver();
    };
    done->button(QStringLiteral("exit_but"), ButtonStyle::Primary, QStringLiteral("Перейти в менеджер паролей"),
                 headerFont(12), topLeft(60, 110, 275, 50), goOn);
    done->open();
}

} // namespace

// `handOver` is called only from the button of the success dialog; a user who closes this window
// without registering never reaches it.
void openRegistrationWindow(const vault::Directory& directory, std::function<void()> handOver)
{
    using namespace ui;
    Window* window = Window::application(QStringLiteral("Регистрация"), {600, 500});
    window->becomeDialogOwner();

    window->text({250, 40}, QStringLiteral("Создание нового пользователя"), headerFont(20));
    window->text({220, 85}, QStringLiteral("Придумайте себе имя пользователя и мастер-пароль"));
    // "мастер пароль" without the hyphen, as the window has always said it.
    window->text({306, 105}, QStringLiteral("Этот мастер пароль будет использоваться для просмотра сохраненных паролей "));
    window->line({20, 150}, {580, 150});
    QLineEdit* userName = window->field(QStringLiteral("username"), centred(407, 210, 325, 34));
    userName->setAccessibleName(QStringLiteral("Имя пользователя"));
    window->text({145, 208}, QStringLiteral("Имя пользователя:"), textFont(11, Bold));
    QLineEdit* password = window->maskedField(QStringLiteral("password1"), centred(407, 270, 325, 34));
    QLineEdit* repeated = window->maskedField(QStringLiteral("password2"), centred(407, 310, 325, 34));
    password->setAccessibleName(QStringLiteral("Мастер-пароль"));
    repeated->setAccessibleName(QStringLiteral("Повтор мастер-пароля"));
    window->text({158, 269}, QStringLiteral("Мастер-пароль:"), textFont(11, Bold));
    window->text({130, 309}, QStringLiteral("Повтор мастер-пароля:"), textFont(11, Bold));

    // The words beside the check box are a canvas text; screen readers take them as its name.
    window->showPasswordToggle(QStringLiteral("Pass_Conf"), {255, 350}, QString(), {password, repeated})
        ->setAccessibleName(QStringLiteral("Показать пароль"));
    window->text({330, 349}, QStringLiteral("Показать пароль"), textFont(10));
    window->button(QStringLiteral("Allowed_sym"), ButtonStyle::Link, QStringLiteral("Разрешенные символы"),
                   textFont(10, Underline), topLeft(410, 340, 155, 20), openSymbolsWindow);

    // Each message in the words the rules give it; a two-line message takes a slot for each line.
    const auto words = [](MasterVerdict verdict) { return vault::masterMessages(verdict).front(); };
    // `words` takes the first message of a verdict, so each verdict asked for below must have at
    // least one. NothingTyped is not asked for: its case shows the NoUserName and NoPassword slots
    // together.
    const auto firstLine = [words](MasterVerdict verdict) { return textOf(words(verdict).firstLine); };
    const auto secondLine = [words](MasterVerdict verdict) { return textOf(words(verdict).secondLine); };
    const QFont small = textFont(8);
    const QFont message = textFont(10);
    // The password messages share one place: two-line ones in the small font at heights 234 and
    // 247, single ones at about 238. Two verdicts shown at once would overlap, so one must be
    // hidden before another is shown.
    const Slot notAsciiFirstLine = window->slot("Ascii1", {408, 234}, firstLine(MasterVerdict::NotAscii), small);
    const Slot notAsciiSecondLine = window->slot("Ascii2", {408, 247}, secondLine(MasterVerdict::NotAscii), small);
    // At height 178, well away from the password messages at 238, so that it can be read together
    // with `noPassword` when nothing was typed.
    const Slot noUserName = window->slot("No_username", {408, 178}, firstLine(MasterVerdict::NoUserName), message);
    const Slot passwordsDiffer = window->slot("Diff_pass", {405, 238}, firstLine(MasterVerdict::PasswordsDiffer), message);
    const Slot tooShort = window->slot("Pass_2easy", {405, 238}, firstLine(MasterVerdict::TooShort), message);
    const Slot spaceInPassword = window->slot("Space_in_pass", {405, 238}, firstLine(MasterVerdict::SpaceInPassword), message);
    const Slot noPassword = window->slot("No_pass", {410, 238}, firstLine(MasterVerdict::NoPassword), message);
    const Slot needDigitsAndSymbolsFirstLine = window->slot("Num_sym_2easy1", {408, 234}, firstLine(MasterVerdict::NeedDigitsAndSymbols), small);
    const Slot needDigitsAndSymbolsSecondLine = window->slot("Num_sym_2easy2", {408, 247}, secondLine(MasterVerdict::NeedDigitsAndSymbols), small);
    const Slot needSymbolsAndLettersFirstLine = window->slot("Sym_Lat_2easy1", {408, 234}, firstLine(MasterVerdict::NeedSymbolsAndLetters), small);
    const Slot needSymbolsAndLettersSecondLine = window->slot("Sym_Lat_2easy2", {408, 247}, secondLine(MasterVerdict::NeedSymbolsAndLetters), small);
    const Slot needDigitsAndLettersFirstLine = window->slot("Num_Lat_2easy1", {408, 234}, firstLine(MasterVerdict::NeedDigitsAndLetters), small);
    const Slot needDigitsAndLettersSecondLine = window->slot("Num_Lat_2easy2", {408, 247}, secondLine(MasterVerdict::NeedDigitsAndLetters), small);
    const Slot needDigits = window->slot("Num_2easy", {408, 238}, firstLine(MasterVerdict::NeedDigits), message);
    const Slot needLettersFirstLine = window->slot("Sym_2easy1", {408, 234}, firstLine(MasterVerdict::NeedLetters), small);
    const Slot needLettersSecondLine = window->slot("Sym_2easy2", {408, 247}, secondLine(MasterVerdict::NeedLetters), small);
    const Slot needSymbolsFirstLine = window->slot("Lat_2easy1", {408, 234}, firstLine(MasterVerdict::NeedSymbols), small);
    const Slot needSymbolsSecondLine = window->slot("Lat_2easy2", {408, 247}, secondLine(MasterVerdict::NeedSymbols), small);

    // Captures by value, since a press comes after the locals of this function may be gone; the
    // field pointers are good as long as the window that holds the button.
    auto registerUser = [=] {
        // Read once, so that the text written to the key file below is the very text that was
        // judged.
        const QString typed = password->text();
        // Clears the last attempt's message: after TooShort and then NeedDigits, both would
        // otherwise stand in the same place.
        window->hideSlots();
        // Every verdict but Accepted must return from its case. There is no default, so a verdict
        // added to the rules without a case here would leave the switch and go on to write the key
        // file.
        switch (judgeRegistration(userName->text(), typed, repeated->text())) {
        case MasterVerdict::SpaceInPassword: return spaceInPassword.show();
        case MasterVerdict::NothingTyped: return showSlots({noUserName, noPassword});
        case MasterVerdict::NoUserName: return noUserName.show();
        case MasterVerdict::NoPassword: return noPassword.show();
        case MasterVerdict::NotAscii: return showSlots({notAsciiFirstLine, notAsciiSecondLine});
        case MasterVerdict::PasswordsDiffer: return passwordsDiffer.show();
        case MasterVerdict::TooShort: return tooShort.show();
        case MasterVerdict::NeedDigitsAndSymbols: return showSlots({needDigitsAndSymbolsFirstLine, needDigitsAndSymbolsSecondLine});
        case MasterVerdict::NeedSymbolsAndLetters: return showSlots({needSymbolsAndLettersFirstLine, needSymbolsAndLettersSecondLine});
        case MasterVerdict::NeedDigitsAndLetters: return showSlots({needDigitsAndLettersFirstLine, needDigitsAndLettersSecondLine});
        case MasterVerdict::NeedDigits: return needDigits.show();
        case MasterVerdict::NeedLetters: return showSlots({needLettersFirstLine, needLettersSecondLine});
        case MasterVerdict::NeedSymbols: return showSlots({needSymbolsFirstLine, needSymbolsSecondLine});
        case MasterVerdict::Accepted: break;
        }

        // NotAscii has returned by now, and ASCII text has the same bytes in Latin-1 as in the
        // UTF-8 that was judged, one for each character. The call below gets a pointer and a
        // length into `master`, which must therefore live until it returns.
        const vault::SecureString master = secureLatin1(typed);
        const vault::KeyFileWrite written = vault::createKeyFile(directory, {master.data(), master.size()});
        // Nothing here closes the registration window or clears its fields, so the user can press
        // the button again; the success dialog and the store step below are not reached.
        if (written.error)
            return openFailureWindow(QStringLiteral("записать"), vault::keyFileName, written.error);
        openDoneDialog(window, handOver);
        if (written.backup)
            openBackupNotice(vault::keyFileName, *written.backup);
        // The store was prepared before this window opened; this only recreates
        // one removed meanwhile, and waits for the last window as the start-up
        // sequence always has, so that nothing touches it while windows are open.
        ui::loop::runAfterLastWindow([directory] {
            // Runs when the windows are gone, so it captures the directory and nothing of the
            // form. An error code that is not set means success and opens nothing.
            if (const std::error_code error = vault::ensureStore(directory))
                openFailureWindow(QStringLiteral("создать"), vault::storeFileName, error);
        });
    };
    window->button(QStringLiteral("clc"), ButtonStyle::Primary, QStringLiteral("Зарегистрироваться"),
                   headerFont(12), topLeft(190, 400, 230, 50), registerUser);
    window->open();
}

} // namespace registration
