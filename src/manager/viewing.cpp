#include "manager/viewing.h"

#include "manager/master_step.h"
#include "ui/failure_window.h"
#include "ui/window.h"
#include "vault/store.h"

#include <memory>

namespace manager {

namespace {

QString text(const vault::SecureString& piece) { return QString::fromLatin1(piece.data(), static_cast<qsizetype>(piece.size())); }

// Shows the login and the password of an entry. A record that held fewer pieces
// shows what it has, up to the first missing one; pieces past the third are not shown.
void openEntryWindow(const QString& title, const vault::Pieces& entry)
{
    using namespace ui;
    Window* window = Window::plainApplication(title, {300, 130}, Window::Resize::WidthOnly);
    window->label(QStringLiteral("Login1"), {20, 20}, QStringLiteral("Логин:"), headerFont(15));
    if (entry.size() > 1) {
        window->secretLabel(QStringLiteral("Login2"), {100, 25}, text(entry[1]), textFont(11));
        window->label(QStringLiteral("Password1"), {20, 70}, QStringLiteral("Пароль:"), headerFont(15));
    }
    if (entry.size() > 2)
        window->secretLabel(QStringLiteral("Password2"), {110, 75}, text(entry[2]), textFont(11));
    window->open();
}

// The decrypted entries live as long as the list window holding them.
void openListWindow(std::shared_ptr<const vault::Entries> entries)
{
    using namespace ui;
    QStringList serviceNames;
    serviceNames.reserve(static_cast<qsizetype>(entries->size()));
    for (const vault::Pieces& entry : *entries)
        serviceNames.append(text(entry.front()));

    Window* window = Window::application(QStringLiteral("Сохраненные пароли"), {400, 260});
    window->line({15, 103}, {385, 103});
    window->text({190, 30}, QStringLiteral("Список сохраненных паролей"), headerFont(16));
    const QString instruction1 = QStringLiteral("Выберите нужный сервис из списка,");
    const QString instruction2 = QStringLiteral("а затем нажмите кнопку \"Открыть список\"");
    window->text({155, 60}, instruction1);
    window->text({172, 75}, instruction2);
    QComboBox* services = window->dropDown(QStringLiteral("com"), topLeft(100, 135, 200, 30), serviceNames);
    services->setAccessibleName(instruction1 + u' ' + instruction2);
    // The list holds every entry in saved order, so its position is the entry's:
    // of several with one name, each item opens its own.
    auto openChosen = [services, entries] {
        const int chosen = services->currentIndex();
        if (chosen >= 0 && std::size_t(chosen) < entries->size())
            openEntryWindow(services->currentText(), (*entries)[std::size_t(chosen)]);
    };
    window->button(QStringLiteral("Show_I"), ButtonStyle::Primary, QStringLiteral("Открыть список"), headerFont(10),
                   topLeft(126, 185, 150, 50), openChosen);
    window->open();
}

void openUnlockDialog(const vault::Directory& directory)
{
    using namespace ui;
    Window* dialog = Window::dialog(QString(), {330, 240});
    dialog->text({165, 40}, QStringLiteral("Введите мастер-пароль:"), headerFont(15));
    QLineEdit* master = dialog->maskedField(QStringLiteral("Show_pass_in"), centred(165, 105, 230, 35));
    master->setAccessibleName(QStringLiteral("Мастер-пароль"));
    dialog->showPasswordToggle(QStringLiteral("Pass_Conf"), {165, 150}, QStringLiteral("Показать пароль"), {master});
    const QFont font = textFont(9);
    const MasterSlots masterSlots{
        dialog->slot("Saved_Sh_err", {164, 75}, QStringLiteral("Неверный мастер-пароль!"), font),
        dialog->slot("Saved_Sh_err_ASCII", {164, 75}, QStringLiteral("Мастер-пароль не может содержать такие символы!"), font),
    };

    auto unlock = [=] {
        dialog->hideSlots();
        const std::optional<vault::VaultKey> key = unlockWithMaster(directory, master->text(), masterSlots);
        if (!key)
            return;
        auto read = std::make_shared<vault::StoreRead>(vault::readRecords(directory, *key));
        // An unreadable or damaged store is told in a failure window; the dialog stays open.
        if (read->outcome != vault::StoreRead::Outcome::Ok)
            return openFailureWindow(QStringLiteral("прочитать"), vault::storeFileName, read->error);
        dialog->close();
        openListWindow(std::shared_ptr<const vault::Entries>(read, &read->entries));
    };
    dialog->button(QStringLiteral("Show"), ButtonStyle::Primary, QStringLiteral("Открыть список"), headerFont(10),
                   topLeft(91, 170, 150, 50), unlock);
    dialog->open();
}

void openNoEntriesWindow()
{
    using namespace ui;
    Window* window = Window::dialog(QStringLiteral("Ошибка"), {380, 150});
    window->text({193, 40}, QStringLiteral("У вас нет сохраненных паролей!"), headerFont(15));
    // headerFont(-10): ten pixels, smaller than the other buttons, as this window has always looked.
    window->button(QStringLiteral("Destroy_Err_B"), ButtonStyle::Primary, QStringLiteral("Закрыть"), headerFont(-10),
                   topLeft(140, 75, 100, 50), [window] { window->close(); });
    window->open();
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
        return ui::openFailureWindow(QStringLiteral("прочитать"), vault::storeFileName, store.error);
    }
}

} // namespace manager
