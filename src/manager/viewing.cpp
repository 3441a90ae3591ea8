#include "manager/viewing.h"

#include "housekeeping/password_strength.h"
#include "manager/bin_window.h"
#include "manager/entry_text.h"
#include "manager/entry_windows.h"
#include "manager/health_report_window.h"
#include "manager/known_entry.h"
#include "manager/listed_entries.h"
#include "manager/master_change_window.h"
#include "manager/master_step.h"
#include "manager/search_window.h"
#include "manager/sync_copies.h"
#include "ui/drop_down.h"
#include "ui/failure_window.h"
#include "ui/secret_text.h"
#include "ui/typed_secret.h"
#include "ui/window.h"
#include "vault/store.h"

#include <QMenu>

#include <functional>
#include <memory>

namespace manager {

namespace {

// Shows the login and the password of an entry. A record that held fewer pieces
// shows what it has, up to the first missing one; pieces past the third are not
// shown. Its context menu copies them, changes or removes the entry, and shows its
// earlier versions (read under `key`); after a change here or in any window, it
// shows the entry as it now is.
void openEntryWindow(const vault::Directory& directory, std::shared_ptr<KnownEntry> entry,
                     std::shared_ptr<const vault::VaultKey> key)
{
    using namespace ui;
    const vault::Pieces& pieces = entry->pieces;
    // Namesakes' windows are told apart by their titles too.
    const QString title = entry->place.isEmpty() ? pieceText(pieces, 0) : QStringLiteral("%1 (%2)").arg(pieceText(pieces, 0), entry->place);
    Window* window = Window::plainApplication(title, {300, 130}, Window::Resize::WidthOnly);
    window->label(QStringLiteral("Login1"), {20, 20}, QStringLiteral("Логин:"), headerFont(15));
    SecretText* login = nullptr;
    SecretText* password = nullptr;
    if (pieces.size() > 1) {
        login = static_cast<SecretText*>(window->secretLabel(QStringLiteral("Login2"), {100, 25}, pieceText(pieces, 1), textFont(11)));
        window->label(QStringLiteral("Password1"), {20, 70}, QStringLiteral("Пароль:"), headerFont(15));
    }
    if (pieces.size() > 2)
        password = static_cast<SecretText*>(window->secretLabel(QStringLiteral("Password2"), {110, 75}, pieceText(pieces, 2), textFont(11)));
    const QString howToUse = QStringLiteral("Правая кнопка мыши или клавиша меню: копировать, изменить, удалить, прежние версии");
    window->setToolTip(entry->place.isEmpty() ? howToUse : QStringLiteral("Запись %1. %2").arg(entry->place, howToUse));

    window->setContextMenu([=](QMenu& menu) {
        // First, so that a screen reader says it as the menu opens.
        if (entry->removed)
            menu.addAction(QStringLiteral("Запись удалена: ее нельзя изменить или удалить"));
        if (login)
            menu.addAction(QStringLiteral("Копировать логин"), login, &SecretText::copy);
        if (password)
            menu.addAction(QStringLiteral("Копировать пароль"), password, &SecretText::copy);
        if (entry->removed)
            return;
        // An entry of other than three pieces would lose the others (the companion refuses it too).
        if (entry->pieces.size() == 3)
            menu.addAction(QStringLiteral("Изменить запись…"), window, [=] { openEditWindow(directory, entry); });
        menu.addAction(QStringLiteral("Удалить запись…"), window, [=] { openRemoveWindow(directory, entry); });
        menu.addAction(QStringLiteral("Прежние версии…"), window, [=] { openEarlierVersions(directory, key, entry); });
    });

    EntryNews& news = EntryNews::instance();
    QObject::connect(&news, &EntryNews::changed, window, [=](const vault::LineIdentity& before, const KnownEntry& after) {
        if (!sameLine(entry->line, before))
            return;
        const QString place = entry->place; // as the list showed it when the window opened
        *entry = after;
        entry->place = place;
        window->setWindowTitle(pieceText(after.pieces, 0));
        if (login && password) { // always, for an entry that could be changed
            login->setValue(pieceText(after.pieces, 1));
            password->setValue(pieceText(after.pieces, 2));
        }
    });
    QObject::connect(&news, &EntryNews::removed, window, [entry](const vault::LineIdentity& line) {
        entry->removed = entry->removed || sameLine(entry->line, line);
    });
    QObject::connect(&news, &EntryNews::restored, window, [entry](const KnownEntry& back) {
        entry->removed = entry->removed && !sameLine(entry->line, back.line);
    });
    window->open();
}

// The decrypted entries live as long as the list window holding them.
ui::Window* openListWindow(const vault::Directory& directory, std::shared_ptr<ListedEntries> listed)
{
    using namespace ui;
    const vault::Entries& entries = listed->read.entries;
    QStringList serviceNames;
    QStringList logins;
    serviceNames.reserve(static_cast<qsizetype>(entries.size()));
    logins.reserve(static_cast<qsizetype>(entries.size()));
    for (const vault::Pieces& entry : entries) {
        serviceNames.append(pieceText(entry, 0));
        logins.append(pieceText(entry, 1));
    }

    Window* window = Window::application(QStringLiteral("Сохраненные пароли"), {400, 260});
    window->line({15, 103}, {385, 103});
    window->text({190, 30}, QStringLiteral("Список сохраненных паролей"), headerFont(16));
    const QString instruction1 = QStringLiteral("Выберите нужный сервис из списка,");
    const QString instruction2 = QStringLiteral("а затем нажмите кнопку \"Открыть список\"");
    window->text({155, 60}, instruction1);
    window->text({172, 75}, instruction2);
    auto* services = static_cast<DropDown*>(window->dropDown(QStringLiteral("com"), topLeft(100, 135, 200, 30), serviceNames, logins));
    services->setAccessibleName(instruction1 + u' ' + instruction2);
    // The list holds every entry in saved order, so its position is the entry's:
    // of several with one name, each item opens its own.
    auto openChosen = [directory, services, listed] {
        const int chosen = services->currentIndex();
        if (chosen < 0 || std::size_t(chosen) >= listed->read.entries.size())
            return;
        openListedEntry(directory, listed, std::size_t(chosen), services->placeOf(chosen));
    };
    window->button(QStringLiteral("Show_I"), ButtonStyle::Primary, QStringLiteral("Открыть список"), headerFont(10),
                   topLeft(126, 185, 150, 50), openChosen);
    window->setToolTip(QStringLiteral("Правая кнопка мыши или клавиша меню: найти запись, проверить пароли, "
                                      "вернуть удаленные записи, сменить мастер-пароль"));
    window->setContextMenu([directory, window, listed](QMenu& menu) {
        menu.addAction(QStringLiteral("Найти запись…"), window, [directory, window, listed] { openSearchWindow(directory, listed, window); });
        menu.addAction(QStringLiteral("Проверить пароли…"), window,
                       [directory, listed] { openHealthReport(directory, listed->read.entries, listed->masterBits); });
        menu.addAction(QStringLiteral("Удаленные записи…"), window, [directory, listed] { openBinWindow(directory, listed->key); });
        menu.addAction(QStringLiteral("Сменить мастер-пароль…"), window, [directory] { openMasterChangeWindow(directory); });
        if (syncCopiesExist(directory))
            menu.addAction(QStringLiteral("Объединить копии…"), window,
                           [directory, window, listed] { offerSyncCopies(directory, listed->key, window, true); });
    });

    // The entries follow what this program writes, line by line.
    const auto forLine = [listed](const vault::LineIdentity& line, const std::function<void(std::size_t)>& update) {
        for (std::size_t i = 0; i < listed->read.lines.size(); ++i)
            if (sameLine(listed->read.lines[i], line))
                update(i);
    };
    EntryNews& news = EntryNews::instance();
    QObject::connect(&news, &EntryNews::changed, window, [=](const vault::LineIdentity& before, const KnownEntry& after) {
        forLine(before, [&](std::size_t i) {
            listed->read.entries[i] = after.pieces;
            listed->read.lines[i] = after.line;
            services->setItem(int(i), pieceText(after.pieces, 0), pieceText(after.pieces, 1));
        });
    });
    QObject::connect(&news, &EntryNews::removed, window, [=](const vault::LineIdentity& line) {
        forLine(line, [&](std::size_t i) { listed->removed[i] = true; });
    });
    // A line back from the bin that the list never held joins it at the end, as it joined the store.
    QObject::connect(&news, &EntryNews::restored, window, [=](const KnownEntry& back) {
        bool known = false;
        forLine(back.line, [&](std::size_t i) {
            listed->removed[i] = false;
            known = true;
        });
        if (known)
            return;
        listed->read.entries.push_back(back.pieces);
        listed->read.lines.push_back(back.line);
        listed->removed.push_back(false);
        services->appendItem(pieceText(back.pieces, 0), pieceText(back.pieces, 1));
    });
    // The store is sealed under the new master password's key from now on.
    QObject::connect(&news, &EntryNews::masterChanged, window, [listed](const vault::VaultKey& key) { *listed->key = key; });
    window->open();
    return window;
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
        auto listed = std::make_shared<ListedEntries>(
            ListedEntries{vault::readRecords(directory, *key, true), {}, 0, std::make_shared<vault::VaultKey>(*key)});
        // An unreadable or damaged store is told in a failure window; the dialog stays open.
        if (listed->read.outcome != vault::StoreRead::Outcome::Ok)
            return openFailureWindow(QStringLiteral("прочитать"), vault::storeFileName, listed->read.error);
        listed->removed.resize(listed->read.entries.size());
        const vault::SecureString typed = secureLatin1(master->text()); // ASCII: it matched
        listed->masterBits = housekeeping::estimateBits({typed.c_str()}).front();
        dialog->close();
        ui::Window* list = openListWindow(directory, listed);
        offerSyncCopies(directory, listed->key, list, false,
                        [list] { list->setToolTip(list->toolTip() + u'\n' + nothingNewInCopies()); });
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

void openListedEntry(const vault::Directory& directory, const std::shared_ptr<ListedEntries>& listed, std::size_t index,
                     const QString& place)
{
    openEntryWindow(directory,
                    std::make_shared<KnownEntry>(KnownEntry{listed->read.entries[index], listed->read.lines[index],
                                                            listed->removed[index], place}),
                    listed->key);
}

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
