#include "manager/viewing.h"

#include "manager/master_password.h"
#include "ui/failure_window.h"
#include "ui/text_rules.h"
#include "ui/window.h"
#include "vault/store.h"

#include <memory>
#include <string>

namespace manager {

namespace {

QString text(const vault::SecureString& piece) { return QString::fromLatin1(piece.data(), static_cast<qsizetype>(piece.size())); }

// An entry window shows the pieces it has, in table order, up to the first missing one.
void openEntryWindow(const QString& title, const vault::Pieces& entry)
{
    using namespace ui;
    Window* Prosmotr = Window::plainApplication(title, {300, 130}, Window::Resize::WidthOnly);
    Prosmotr->label(QStringLiteral("Login1"), {20, 20}, QStringLiteral("Логин:"), headerFont(15));
    if (entry.size() > 1) {
        Prosmotr->secretLabel(QStringLiteral("Login2"), {100, 25}, text(entry[1]), textFont(11));
        Prosmotr->label(QStringLiteral("Password1"), {20, 70}, QStringLiteral("Пароль:"), headerFont(15));
    }
    if (entry.size() > 2)
        Prosmotr->secretLabel(QStringLiteral("Password2"), {110, 75}, text(entry[2]), textFont(11));
    Prosmotr->open();
}

// The decrypted entries live as long as the list window holding them.
void openListWindow(std::shared_ptr<const vault::Entries> Service_DB)
{
    using namespace ui;
    QStringList Service_Name;
    Service_Name.reserve(static_cast<qsizetype>(Service_DB->size()));
    for (const vault::Pieces& entry : *Service_DB)
        Service_Name.append(text(entry.front()));

    Window* Saved_P = Window::application(QStringLiteral("Сохраненные пароли"), {400, 260});
    Saved_P->line({15, 103}, {385, 103});
    Saved_P->text({190, 30}, QStringLiteral("Список сохраненных паролей"), headerFont(16));
    Saved_P->text({155, 60}, QStringLiteral("Выберите нужный сервис из списка,"));
    Saved_P->text({172, 75}, QStringLiteral("а затем нажмите кнопку \"Открыть список\""));
    QComboBox* com = Saved_P->dropDown(QStringLiteral("com"), topLeft(100, 135, 200, 30), Service_Name);
    auto Show_P = [com, Service_DB, Service_Name] {
        const QString chosen = chosenText(com);
        if (chosen.isEmpty())
            return;
        const qsizetype first = Service_Name.indexOf(chosen);
        if (first >= 0)
            openEntryWindow(chosen, (*Service_DB)[static_cast<std::size_t>(first)]);
    };
    Saved_P->button(QStringLiteral("Show_I"), ButtonStyle::Primary, QStringLiteral("Открыть список"), headerFont(10),
                    topLeft(126, 185, 150, 50), Show_P);
    Saved_P->open();
}

void openUnlockDialog(const vault::Directory& directory)
{
    using namespace ui;
    Window* Saved = Window::dialog(QString(), {330, 240});
    Saved->text({165, 40}, QStringLiteral("Введите мастер-пароль:"), headerFont(15));
    QLineEdit* Show_pass_in = Saved->maskedField(QStringLiteral("Show_pass_in"), centred(165, 105, 230, 35));
    auto Pass_Conf_changed_2 = [Show_pass_in](bool checked) {
        const int Sh_pass_2C = checked ? 1 : 0;
        showInClear({Show_pass_in}, Sh_pass_2C == 1);
    };
    Saved->toggle(QStringLiteral("Pass_Conf"), {165, 150}, QStringLiteral("Показать пароль"), Pass_Conf_changed_2);
    const QFont font = textFont(9);
    const Slot Saved_Sh_err = Saved->slot("Saved_Sh_err", {164, 75}, QStringLiteral("Неверный мастер-пароль!"), font);
    const Slot Saved_Sh_err_ASCII = Saved->slot("Saved_Sh_err_ASCII", {164, 75}, QStringLiteral("Мастер-пароль не может содержать такие символы!"), font);
    // Failures the user must hear about; the dialog stays open with them.
    const Slot Saved_Sh_err_Key = Saved->slot("Saved_Sh_err_Key", {164, 75}, QStringLiteral("Не удалось прочитать файл Key!"), font);
    const Slot Saved_Sh_err_Store = Saved->slot("Saved_Sh_err_Store", {164, 75}, QStringLiteral("Не удалось прочитать файл Passwords!"), font);
    const Slot Saved_Sh_err_Damaged = Saved->slot("Saved_Sh_err_Damaged", {164, 75}, QStringLiteral("Файл Passwords поврежден!"), font);

    auto Show = [=] {
        const QString typed = Show_pass_in->text();
        hideSlots({Saved_Sh_err, Saved_Sh_err_ASCII, Saved_Sh_err_Key, Saved_Sh_err_Store, Saved_Sh_err_Damaged});
        if (!isAscii(typed))
            return Saved_Sh_err_ASCII.show();
        const vault::MasterCheck check = checkMaster(directory, typed);
        if (check.outcome == vault::MasterCheck::Outcome::KeyFileUnreadable)
            return Saved_Sh_err_Key.show();
        if (check.outcome == vault::MasterCheck::Outcome::Mismatch)
            return Saved_Sh_err.show();

        auto read = std::make_shared<vault::StoreRead>(vault::readRecords(directory, check.key));
        if (read->outcome == vault::StoreRead::Outcome::Unreadable)
            return Saved_Sh_err_Store.show();
        if (read->outcome == vault::StoreRead::Outcome::Damaged)
            return Saved_Sh_err_Damaged.show();
        Saved->close();
        openListWindow(std::shared_ptr<const vault::Entries>(read, &read->entries));
    };
    Saved->button(QStringLiteral("Show"), ButtonStyle::Primary, QStringLiteral("Открыть список"), headerFont(10),
                  topLeft(91, 170, 150, 50), Show);
    Saved->open();
}

void openNoEntriesWindow()
{
    using namespace ui;
    Window* Err = Window::dialog(QStringLiteral("Ошибка"), {380, 150});
    Err->text({193, 40}, QStringLiteral("У вас нет сохраненных паролей!"), headerFont(15));
    auto Destroy_Err = [Err] { Err->close(); };
    Err->button(QStringLiteral("Destroy_Err_B"), ButtonStyle::Primary, QStringLiteral("Закрыть"), headerFont(-10),
                topLeft(140, 75, 100, 50), Destroy_Err);
    Err->open();
}

} // namespace

void openSavedEntries(const vault::Directory& directory)
{
    const vault::StoreState store = vault::inspectStore(directory);
    switch (store.kind) {
    case vault::StoreState::Kind::HasContent:
        return openUnlockDialog(directory);
    case vault::StoreState::Kind::Missing: // told like an empty store rather than ignored
    case vault::StoreState::Kind::Empty:
        return openNoEntriesWindow();
    case vault::StoreState::Kind::Unreadable: // a FIFO, a directory, a dangling link: not "no entries"
        return ui::openFailureWindow(QStringLiteral("прочитать"), std::string(vault::storeFileName), store.error);
    }
}

} // namespace manager
