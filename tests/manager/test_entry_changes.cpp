// Changing and removing an entry from its entry window: the context menu, the
// edit and removal windows, the notice that puts a removed line back.
#include "cli/cli_test.h"
#include "files/errors.h"
#include "support/gui_test.h"
#include "support/main_window_fixture.h"
#include "support/record_text.h"
#include "support/test_text.h"
#include "ui/failure_window.h"
#include "ui/secret_text.h"
#include "vault/entry_rules.h"
#include "vault/password_generator.h"
#include "vault/removals.h"
#include "vault/store_replace.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

namespace {

const QString listTitle = u("Сохраненные пароли");
const QString editItem = u("Изменить запись…");
const QString removeItem = u("Удалить запись…");
// Stands first in the menu of an entry window whose entry is gone, in place of the edit and
// removal items.
const QString removedItem = u("Запись удалена: ее нельзя изменить или удалить");
const QString lineGone = "Line_Gone";

// Lets one test body take both ways through open() and confirm(), with a data row for each.
enum class Action { Edit, Remove };
enum class Fault { ReadOnly, FullDisk };

} // namespace

// QTest columns and QFETCH need these types known to QMetaType. The macro specialises a template,
// so it must stand outside the unnamed namespace and before the first addColumn or QFETCH that
// uses the type.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(QContextMenuEvent::Reason)

class TestEntryChanges : public QObject {
    Q_OBJECT
    MainWindowFixture fixture;

    // Three entries, the list window, and the entry window of entry `index`.
    ui::Window* entryWindow(int index)
    {
        // Entries 0 and 2 share the name mail, so a window that found its entry by name would be
        // caught. Only the first tuple is spelled out; it fixes the type of the others. Every call
        // saves all three again, so a test calls this once.
        for (const auto& [service, login, password] : {std::tuple{"mail", "anna", "pw-a"}, {"bank", "boris", "pw-b"}, {"mail", "vera", "pw-c"}})
            if (!fixture.save(master, service, login, password))
                return nullptr;
        ui::Window* list = fixture.openList(master);
        return list ? MainWindowFixture::showEntry(list, index) : nullptr;
    }

    // Types the master password and presses `button`; the one window it opened, or null.
    static ui::Window* confirm(ui::Window* window, const QString& button, const QString& typed = QString::fromStdString(master))
    {
        // Refusals are told by slots in the same window, so a null result is what tests of them
        // expect; a success opens a notice and a failed write a failure window.
        gui::child<QLineEdit>(window, "Master")->setText(typed);
        return gui::clickForWindow(window, button);
    }

    static ui::Window* confirm(ui::Window* window, Action action, const QString& typed = QString::fromStdString(master))
    {
        return confirm(window, action == Action::Edit ? "Edit_Save" : "Remove", typed);
    }

    static ui::Window* open(ui::Window* entry, Action action)
    {
        return driver::chooseFromMenu(entry, action == Action::Edit ? editItem : removeItem);
    }

    QList<QStringList> storedEntries() const
    {
        const vault::MasterCheck check = vault::checkMaster(fixture.dir->directory(), master);
        QList<QStringList> entries;
        for (const auto& entry : vault::readRecords(fixture.dir->directory(), check.key.value()).entries)
            entries << pieceStrings(entry);
        return entries;
    }

    // The first canvas item carries the sentence the tests compare. A null window gives an empty
    // text, but a window with an empty canvas must not be passed: front() needs an item.
    static QString firstText(ui::Window* window) { return window ? window->canvas()->items().front()->text : QString(); }
    static QString label(ui::Window* window, const char* name) { return gui::child<QLabel>(window, name)->text(); }

private slots:
    void initTestCase() { gui::initialise(); }
    void init() { QVERIFY(fixture.open(master)); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    // An entry offers what applies to it: one that is not three pieces cannot be changed without losing some.
    void menuOffersWhatApplies_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QStringList>("items");
        const QString copyLogin = u("Копировать логин");
        const QString copyPassword = u("Копировать пароль");
        // Three pieces is the whole of an entry; with four the edit item goes, with one there is
        // no login or password to copy either.
        QTest::newRow("service, login, password") << 3 << QStringList{copyLogin, copyPassword, editItem, removeItem};
        QTest::newRow("more pieces") << 4 << QStringList{copyLogin, copyPassword, removeItem};
        QTest::newRow("a single piece") << 1 << QStringList{removeItem};
    }

    void menuOffersWhatApplies()
    {
        QFETCH(int, pieces);
        QFETCH(QStringList, items);
        const vault::VaultKey key = vault::checkMaster(fixture.dir->directory(), master).key.value();
        const std::string salt(40, 'a');
        // The salt between bars is what parts the pieces, so a password holding "||" + salt + "||"
        // reads back as two: svc, login, pw, more. The salt is fixed at forty a's so that the test
        // can write that separator itself.
        std::string record = *vault::encodeRecord(key, salt, "svc", "login", pieces == 4 ? "pw||" + salt + "||more" : "pw");
        if (pieces == 1) { // a changed salt piece leaves one piece
            // The record is opened to its text, its first character changed from a to b, and
            // closed again, as the text begins with the salt.
            std::string text = recordText(record);
            text[0] = 'b';
            record = entryRecord(text);
        }
        // Written straight into the store as its only line, so that list entry 0 is this record.
        fixture.dir->write("Passwords", record + "\n");
        ui::Window* list = fixture.openList(master);
        QVERIFY(list);
        ui::Window* entry = MainWindowFixture::showEntry(list, 0);
        QVERIFY(entry);
        QMenu* menu = driver::openContextMenu(entry, QContextMenuEvent::Mouse);
        QVERIFY(menu);
        QCOMPARE(driver::menuItems(menu), items);
        menu->close();
    }

    // The right button, the Menu key and Shift+F10 each open the window's menu;
    // from the keyboard its first item is active, ready to be spoken.
    void everyContextMenuKeyOpensTheMenu_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("right button") << "mouse";
        QTest::newRow("Menu key") << "menu";
        QTest::newRow("Shift+F10") << "shift+f10";
    }

    void everyContextMenuKeyOpensTheMenu()
    {
        QFETCH(QString, how);
        ui::Window* entry = entryWindow(0);
        QVERIFY(entry);
        QCOMPARE(entry->toolTip(), u("Правая кнопка мыши или клавиша меню: копировать, изменить, удалить"));
        QMenu* menu = nullptr;
        // A real key press that the window must turn into its menu, where the other two rows send
        // the context menu event themselves.
        if (how == "shift+f10") {
            QTest::keyClick(entry, Qt::Key_F10, Qt::ShiftModifier);
            menu = driver::visibleMenu(entry);
        } else {
            menu = driver::openContextMenu(entry, how == "mouse" ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard);
        }
        QVERIFY(menu);
        QCOMPARE(driver::menuItems(menu).size(), 4);
        QCOMPARE(menu->activeAction(), how == "mouse" ? nullptr : menu->actions().front());
        menu->close();
    }

    void editRulesTellTheirMessages_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("service empty") << "" << "anna" << "pw" << QStringList{"Sev_Space"};
        QTest::newRow("login empty") << "mail" << "" << "pw" << QStringList{"Log_Space"};
        QTest::newRow("password empty") << "mail" << "anna" << "" << QStringList{"Pas_Space"};
        QTest::newRow("login and password empty") << "mail" << "" << "" << QStringList{"Log_Pas_Space"};
        QTest::newRow("service of symbols") << "---" << "anna" << "pw" << QStringList{"Ser1", "Ser2"};
        QTest::newRow("login not ASCII") << "mail" << u("анна") << "pw" << QStringList{"Log"};
        QTest::newRow("password not ASCII") << "mail" << "anna" << u("пароль") << QStringList{"Par"};
        QTest::newRow("both not ASCII") << "mail" << u("анна") << u("пароль") << QStringList{"Log_Par1", "Log_Par2"};
        // Only the empty service is told; the Cyrillic login adds no Log beside it.
        QTest::newRow("empty before characters") << "" << u("анна") << "pw" << QStringList{"Sev_Space"};
    }

    void editRulesTellTheirMessages()
    {
        QFETCH(QString, service);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QStringList, shown);
        ui::Window* edit = open(entryWindow(0), Action::Edit);
        QVERIFY(edit);
        QCOMPARE(edit->windowTitle(), u("Изменение записи"));
        // Entry 0 is known, so the fields can be checked to start with what is stored before they
        // are changed.
        QCOMPARE(gui::fieldText(edit, "service"), QString("mail"));
        QCOMPARE(gui::fieldText(edit, "login"), QString("anna"));
        QCOMPARE(gui::fieldText(edit, "password"), QString("pw-a"));
        const std::string before = fixture.dir->read("Passwords");
        // setText() replaces what the field started with, so the row's three texts are all that is
        // judged; an empty one clears the field.
        for (const auto& [name, text] : {std::pair{"service", service}, {"login", login}, {"password", password}})
            gui::child<QLineEdit>(edit, name)->setText(text);
        // The master password is the right one, which leaves the rules as the reason for the
        // refusal.
        QVERIFY(!confirm(edit, Action::Edit));
        QCOMPARE(gui::shownSlots(edit), shown);
        QCOMPARE(fixture.dir->read("Passwords"), before);
        QVERIFY(edit->isVisible());
        QCOMPARE(gui::overflows(edit), QStringList());
    }

    void wrongMasterWritesNothing_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("edit, wrong") << Action::Edit << "Master#2" << QStringList{"Master_err"};
        QTest::newRow("edit, not ASCII") << Action::Edit << u("Мастер#1") << QStringList{"Master_err_ASCII"};
        // An empty master password is told as a wrong one, without a message of its own.
        QTest::newRow("remove, wrong") << Action::Remove << "" << QStringList{"Master_err"};
        QTest::newRow("remove, not ASCII") << Action::Remove << u("ключ") << QStringList{"Master_err_ASCII"};
    }

    void wrongMasterWritesNothing()
    {
        QFETCH(Action, action);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        ui::Window* window = open(entryWindow(1), action);
        QVERIFY(window);
        // Taken after the entries are saved and the window is open, so a difference can come only
        // from the confirmation.
        const QStringList before = fixture.dir->snapshot();
        QVERIFY(!confirm(window, action, typed));
        QCOMPARE(gui::shownSlots(window), shown);
        QCOMPARE(fixture.dir->snapshot(), before);
        QVERIFY(window->isVisible());
        QCOMPARE(gui::overflows(window), QStringList());
    }

    // The one line changes in place; every other keeps its bytes; the earlier
    // store is kept; every window of the entry shows it as it now is.
    void editReplacesTheLineInPlace()
    {
        ui::Window* entry = entryWindow(1);
        QVERIFY(entry);
        // A second window of the same entry, which must follow a change made from the first.
        ui::Window* twin = MainWindowFixture::showEntry(gui::window(listTitle), 1);
        const std::string before = fixture.dir->read("Passwords");
        ui::Window* edit = open(entry, Action::Edit);
        QVERIFY(edit);
        QVERIFY(gui::child<QLineEdit>(edit, "Master")->echoMode() == QLineEdit::Password);
        QCOMPARE(gui::child<QLineEdit>(edit, "Master")->accessibleName(), u("Мастер-пароль"));
        gui::child<QLineEdit>(edit, "service")->setText("shop");
        gui::child<QLineEdit>(edit, "password")->setText("new pw");
        // A closed window may be deleted, so a plain pointer could not be asked afterwards.
        // QPointer turns null then, and the check takes either a deleted or a hidden window.
        const QPointer<ui::Window> editWindow(edit);
        ui::Window* notice = confirm(edit, Action::Edit);
        QVERIFY(notice);
        QCOMPARE(notice->windowTitle(), u("Запись изменена"));
        QCOMPARE(firstText(notice), u("Запись изменена."));
        QCOMPARE(gui::overflows(notice), QStringList());
        QVERIFY(!editWindow || !editWindow->isVisible());

        const auto old = linesOf(before);
        const auto now = linesOf(fixture.dir->read("Passwords"));
        QCOMPARE(now.size(), std::size_t(3));
        // Whole lines are compared, so the neighbours may not even be sealed again with the same
        // texts.
        QVERIFY(now[0] == old[0] && now[2] == old[2] && now[1] != old[1]);
        QCOMPARE(storedEntries(), (QList<QStringList>{{"mail", "anna", "pw-a"}, {"shop", "boris", "new pw"}, {"mail", "vera", "pw-c"}}));
        QCOMPARE(storeBackups(*fixture.dir).size(), std::size_t(1));
        // The backup holds the three entries as they stood before the edit, so it was made by this
        // write and not by an earlier save.
        QCOMPARE(fixture.dir->read(storeBackups(*fixture.dir).front()), before);
        for (ui::Window* shown : {entry, twin}) {
            QCOMPARE(shown->windowTitle(), QString("shop"));
            QCOMPARE(label(shown, "Password2"), QString("new pw"));
            // The label shows the password, but its tool tip must not carry it.
            QVERIFY(!gui::child<QLabel>(shown, "Password2")->toolTip().contains("new pw"));
        }
        QCOMPARE(gui::child<QComboBox>(gui::window(listTitle), "com")->itemText(1), QString("shop"));

        // The window knows its new line: it can change it again.
        ui::Window* again = open(entry, Action::Edit);
        // Had the window kept its first line, this second change would be refused with Line_Gone.
        QCOMPARE(gui::fieldText(again, "service"), QString("shop"));
        gui::child<QLineEdit>(again, "login")->setText("bob");
        QVERIFY(confirm(again, Action::Edit));
        QCOMPARE(storedEntries()[1], (QStringList{"shop", "bob", "new pw"}));
    }

    // Known by its line: a line changed or removed since the list was read is not written over.
    void outOfDateLineWritesNothing_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("lineRemoved");
        QTest::newRow("edit, line changed") << Action::Edit << false;
        QTest::newRow("edit, line removed") << Action::Edit << true;
        QTest::newRow("remove, line changed") << Action::Remove << false;
        QTest::newRow("remove, line removed") << Action::Remove << true;
    }

    void outOfDateLineWritesNothing()
    {
        QFETCH(Action, action);
        QFETCH(bool, lineRemoved);
        // Opened before the other write below, so that the window holds the line as it was.
        ui::Window* window = open(entryWindow(1), action);
        QVERIFY(window);
        // Another writer (the companion, a sync tool) between the unlock and the write.
        const vault::VaultKey key = vault::checkMaster(fixture.dir->directory(), master).key.value();
        // The same service, login and password under a new salt: the entry reads alike but its
        // line differs, and that is enough to refuse the write.
        const auto record = vault::encodeRecord(key, vault::makeSalt(), "bank", "boris", "pw-b");
        // Store lines count from 1 here, so 2 is bank, entry 1. An empty optional removes the
        // line, a record takes its place.
        QVERIFY(!vault::replaceStoreLines(fixture.dir->directory(), {{2, lineRemoved ? std::nullopt : std::optional<std::string>(*record), {}}}, {}).error);
        // After the other writer and before the confirmation, so its change belongs to the state
        // that must stay.
        const QStringList before = fixture.dir->snapshot();
        QVERIFY(!confirm(window, action));
        QCOMPARE(gui::shownSlots(window), QStringList{lineGone});
        QCOMPARE(fixture.dir->snapshot(), before);
        QCOMPARE(gui::overflows(window), QStringList());
    }

    // Removed, then put back: the very line at its old place, byte for byte.
    void removeThenRestoreGivesTheSameStore()
    {
        ui::Window* entry = entryWindow(1);
        QVERIFY(entry);
        // Kept as bytes, not entries: the restore is to give back the very line, not one sealed
        // afresh.
        const std::string before = fixture.dir->read("Passwords");
        ui::Window* remove = open(entry, Action::Remove);
        QVERIFY(remove);
        QCOMPARE(remove->windowTitle(), u("Удаление записи"));
        QCOMPARE(firstText(remove), u("Удалить запись «bank», логин «boris»?"));
        // Starts before the confirmation, as the notice is announced while it opens.
        gui::AccessibleEventLog log;
        ui::Window* notice = confirm(remove, Action::Remove);
        QVERIFY(notice);
        QCOMPARE(notice->windowTitle(), u("Запись удалена"));
        QCOMPARE(firstText(notice), u("Запись «bank» удалена."));
        const bool spoken = std::any_of(log.events.cbegin(), log.events.cend(), [](const auto& event) {
            return event.type == QAccessible::ObjectShow && event.object->text(QAccessible::Name) == u("Запись «bank» удалена.");
        });
        QVERIFY(spoken);
        const auto old = linesOf(before);
        QCOMPARE(linesOf(fixture.dir->read("Passwords")), (std::vector<std::string>{old[0], old[2]}));
        QCOMPARE(storeBackups(*fixture.dir).size(), std::size_t(1));

        // The entry window stays open after the removal and must tell that its entry is gone.
        QMenu* menu = driver::openContextMenu(entry, QContextMenuEvent::Keyboard);
        QCOMPARE(driver::menuItems(menu).front(), removedItem);
        QVERIFY(!driver::menuItems(menu).contains(editItem) && !driver::menuItems(menu).contains(removeItem));
        menu->close();

        const QPointer<ui::Window> removedNotice(notice);
        ui::Window* back = gui::clickForWindow(notice, "Restore");
        QVERIFY(back);
        QCOMPARE(firstText(back), u("Запись «bank» возвращена."));
        QVERIFY(!removedNotice || !removedNotice->isVisible());
        QCOMPARE(fixture.dir->read("Passwords"), before);
        // With its line back, the same window offers the edit and removal items again.
        menu = driver::openContextMenu(entry, QContextMenuEvent::Mouse);
        QVERIFY(driver::menuItems(menu).contains(editItem) && !driver::menuItems(menu).contains(removedItem));
        menu->close();
        // A line put back is no removal: a merge must leave it in the store.
        QVERIFY(vault::readRemovals(fixture.dir->directory()).lines.empty());
    }

    // A removal goes into the list of removals once its notice is closed, when it
    // can no longer be taken back; a change at once.
    void finalRemovalsAreListed()
    {
        ui::Window* entry = entryWindow(1);
        QVERIFY(entry);
        // Taken before the removal: afterwards the old line can no longer be read from the store.
        const auto old = linesOf(fixture.dir->read("Passwords"));
        ui::Window* notice = confirm(open(entry, Action::Remove), Action::Remove);
        QVERIFY(notice);
        QVERIFY(vault::readRemovals(fixture.dir->directory()).lines.empty());
        // Closing the notice gives up the restore, and only this adds the line to the list.
        notice->close();
        // The list holds removalOf() of the line and not the entry itself. A set is compared, so
        // order does not count.
        QCOMPARE(vault::readRemovals(fixture.dir->directory()).lines,
                 (std::unordered_set<std::string>{vault::removalOf(old[1])}));

        ui::Window* list = fixture.openList(master);
        QVERIFY(list);
        ui::Window* edit = open(MainWindowFixture::showEntry(list, 0), Action::Edit);
        QVERIFY(gui::type(edit, "login", "changed"));
        // The notice of the change is still open when the list is read below: a change does not
        // wait for it to close.
        QVERIFY(confirm(edit, Action::Edit));
        QCOMPARE(vault::readRemovals(fixture.dir->directory()).lines,
                 (std::unordered_set<std::string>{vault::removalOf(old[1]), vault::removalOf(old[0])}));
    }

    // A list of removals that cannot take the old line is told in a failure window
    // naming it; the change or the removal itself stands.
    void unlistedOldLineIsTold_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("edit") << Action::Edit;
        QTest::newRow("remove, its notice closed") << Action::Remove;
    }

    void unlistedOldLineIsTold()
    {
        QFETCH(Action, action);
        // A directory in the list's place makes its write fail while the store itself can still be
        // written.
        std::filesystem::create_directory(fixture.dir->file("Passwords.removed"));
        ui::Window* window = open(entryWindow(1), action);
        QVERIFY(window);
        if (action == Action::Edit)
            QVERIFY(gui::type(window, "login", "changed"));
        // confirm() is not used, as it gives the one window opened and an edit opens two here: its
        // notice and the failure window.
        gui::child<QLineEdit>(window, "Master")->setText(QString::fromStdString(master));
        QVERIFY(gui::click(window, action == Action::Edit ? "Edit_Save" : "Remove"));
        ui::Window* notice = driver::findWindow(action == Action::Edit ? u("Запись изменена") : u("Запись удалена"));
        QVERIFY(notice);
        // A removal reaches for the list only when its notice closes, so the failure comes after
        // this.
        if (action == Action::Remove)
            notice->close();
        QCOMPARE(gui::failureReports(), (QStringList{u("Не удалось записать файл «Passwords.removed»:"),
                                                     ui::reasonText(vault::Error::NotRegularFile)}));
        QCOMPARE(storedEntries().size(), action == Action::Edit ? 3 : 2);
    }

    void restoreAfterALaterAddGoesToTheEnd()
    {
        ui::Window* entry = entryWindow(1);
        QVERIFY(entry);
        const auto old = linesOf(fixture.dir->read("Passwords"));
        ui::Window* notice = confirm(open(entry, Action::Remove), Action::Remove);
        QVERIFY(notice);
        // Added while the notice is open, so the store is no longer as the removal left it.
        QVERIFY(fixture.save(master, "shop", "carl", "pw-d"));
        const auto added = linesOf(fixture.dir->read("Passwords")).back();
        QVERIFY(gui::clickForWindow(notice, "Restore"));
        // bank's line stood second but comes back last, behind the new one; no other line moves.
        // Compare removeThenRestoreGivesTheSameStore, where nothing came between and it returned
        // to its place.
        QCOMPARE(linesOf(fixture.dir->read("Passwords")), (std::vector<std::string>{old[0], old[2], added, old[1]}));
    }

    // A restore the write policy refuses leaves the notice, so that it can be tried again.
    void refusedRestoreKeepsTheNotice()
    {
        ui::Window* entry = entryWindow(1);
        QVERIFY(entry);
        const std::string before = fixture.dir->read("Passwords");
        ui::Window* notice = confirm(open(entry, Action::Remove), Action::Remove);
        QVERIFY(notice);
        QCOMPARE(::chmod(fixture.dir->file("Passwords").c_str(), 0400), 0);
        QVERIFY(gui::clickForWindow(notice, "Restore"));
        QCOMPARE(gui::failureReports(), (QStringList{u("Не удалось записать файл «Passwords»:"), ui::reasonText(vault::Error::ReadOnlyFile)}));
        QVERIFY(notice->isVisible());
        QCOMPARE(::chmod(fixture.dir->file("Passwords").c_str(), 0600), 0);
        // The same notice still knows the line and its place, so the store ends byte for byte as
        // it began.
        QVERIFY(gui::clickForWindow(notice, "Restore"));
        QCOMPARE(fixture.dir->read("Passwords"), before);
    }

    // Two entries of one name: each window changes its own line.
    void namesakesEachEditTheirOwnLine()
    {
        ui::Window* first = entryWindow(0);
        ui::Window* second = MainWindowFixture::showEntry(gui::window(listTitle), 2);
        QVERIFY(first && second);
        // The second is changed before the first: the first window must still find its own line
        // after a write elsewhere in the store.
        for (const auto& [window, password] : {std::pair{second, "second new"}, {first, "first new"}}) {
            ui::Window* edit = open(window, Action::Edit);
            gui::child<QLineEdit>(edit, "password")->setText(password);
            QVERIFY(confirm(edit, Action::Edit));
        }
        QCOMPARE(storedEntries(), (QList<QStringList>{{"mail", "anna", "first new"}, {"bank", "boris", "pw-b"}, {"mail", "vera", "second new"}}));
    }

    // A store kept in a synced folder and linked in: the file there changes, the link stays.
    void aLinkedStoreChangesWhereItLives()
    {
        // Linked before entryWindow() saves anything, so the saves go through the link as well.
        linkFromSynced(*fixture.dir, {"Passwords"});
        ui::Window* edit = open(entryWindow(1), Action::Edit);
        QVERIFY(edit);
        gui::child<QLineEdit>(edit, "login")->setText("bob");
        QVERIFY(confirm(edit, Action::Edit));
        // A new file renamed onto the link would replace it and leave the synced copy behind; the
        // link must outlive the write.
        QVERIFY(std::filesystem::is_symlink(fixture.dir->file("Passwords")));
        QCOMPARE(storedEntries()[1], (QStringList{"bank", "bob", "pw-b"}));
        QCOMPARE(storeBackups(*fixture.dir).size(), std::size_t(1)); // beside the name, as the companion keeps it
    }

    // A store the write policy refuses, or no room for the new store: a failure
    // window with the reason, and the store as it was.
    void writeFailuresLeaveTheStore_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<Fault>("fault");
        QTest::newRow("edit, read-only store") << Action::Edit << Fault::ReadOnly;
        QTest::newRow("remove, read-only store") << Action::Remove << Fault::ReadOnly;
        QTest::newRow("edit, disk full") << Action::Edit << Fault::FullDisk;
        QTest::newRow("remove, disk full") << Action::Remove << Fault::FullDisk;
    }

    void writeFailuresLeaveTheStore()
    {
        QFETCH(Action, action);
        QFETCH(Fault, fault);
        ui::Window* window = open(entryWindow(1), action);
        QVERIFY(window);
        std::error_code expected;
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        if (fault == Fault::ReadOnly) {
            QCOMPARE(::chmod(fixture.dir->file("Passwords").c_str(), 0400), 0);
            expected = vault::Error::ReadOnlyFile;
        } else {
            // Writing past the limit raises SIGXFSZ, which ends the process by default; ignored,
            // the write fails with EFBIG, the error expected below.
            std::signal(SIGXFSZ, SIG_IGN);
            // A hundred bytes are too few for the new store. Only the soft limit is lowered: an
            // unprivileged process could not raise the hard one again.
            const rlimit room{rlim_t(100), saved.rlim_max};
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &room), 0);
            expected = std::make_error_code(std::errc::file_too_large);
        }
        // Taken after the chmod, so that only the confirmation lies between the two snapshots.
        const QStringList before = fixture.dir->snapshot();
        // The result is not checked here, since a failed QVERIFY would return with the limit still
        // lowered for the tests that follow.
        confirm(window, action);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        QCOMPARE(gui::failureReports(), (QStringList{u("Не удалось записать файл «Passwords»:"), ui::reasonText(expected)}));
        QCOMPARE(fixture.dir->snapshot(), before);
        QVERIFY(window->isVisible());
    }

    // «Создать надежный пароль» in the password field's own menu fills it with a
    // password that passes the entry rules, of the companion's default length.
    void generatedPasswordMeetsTheRules_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("add-entry window") << false;
        QTest::newRow("edit window") << true;
    }

    void generatedPasswordMeetsTheRules()
    {
        QFETCH(bool, editing);
        // The add-entry window starts with an empty password and the edit window with "pw-a"; both
        // must offer the generator.
        ui::Window* window = editing ? open(entryWindow(0), Action::Edit) : gui::clickForWindow(fixture.main, "Add_Pass");
        QVERIFY(window);
        auto* password = gui::child<QLineEdit>(window, "password");
        QApplication::setActiveWindow(window);
        password->setFocus();
        // Sent to the field itself, since the menu wanted is the field's and not the window's.
        QTest::keyClick(password, Qt::Key_F10, Qt::ShiftModifier);
        QMenu* menu = driver::visibleMenu(password);
        QVERIFY(menu);
        QCOMPARE(driver::menuItems(menu).back(), u("Создать надежный пароль"));
        const QList<QAction*> actions = menu->actions();
        // Items of the field's menu such as Undo may be disabled, so the active one is looked for
        // among those that can be chosen.
        const auto firstEnabled = std::find_if(actions.cbegin(), actions.cend(), [](const QAction* a) { return a->isEnabled() && !a->isSeparator(); });
        QVERIFY(firstEnabled != actions.cend() && menu->activeAction() == *firstEnabled);
        // Triggered directly, by its place as the last item, which was checked above.
        menu->actions().back()->trigger();
        menu->close();
        const std::string generated = password->text().toStdString();
        QCOMPARE(generated.size(), vault::defaultGeneratedLength);
        // mail and anna pass the rules, so anything told here concerns the password.
        QVERIFY(!vault::checkEntry("mail", "anna", generated).any());
        // At least one small letter, capital, digit and punctuation mark each.
        for (const auto isOfClass : {::islower, ::isupper, ::isdigit, ::ispunct})
            QVERIFY(std::any_of(generated.begin(), generated.end(), [isOfClass](char c) { return isOfClass(c) != 0; }));
        QVERIFY(password->text() != QString("pw-a"));
    }
};

QTEST_MAIN(TestEntryChanges)
#include "test_entry_changes.moc"
