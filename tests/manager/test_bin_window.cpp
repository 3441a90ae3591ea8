// «Удаленные записи» from the list window's menu and «Прежние версии…» from the
// entry window's, with real widgets: the rows and what a screen reader hears of
// them, putting a line back with the master password, copying its password,
// dropping it for good after a question, and the removal notice beside them.
#include "cli/cli_test.h"
#include "support/gui_test.h"
#include "support/main_window_fixture.h"
#include "support/record_text.h"
#include "support/test_text.h"
#include "ui/drop_down.h"
#include "ui/secret_clipboard.h"
#include "vault/bin.h"
#include "vault/entry_edit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdint>

namespace {

// Menu items are compared and chosen by their whole text, so these must match it to the letter,
// the single-character … included.
const QString binItem = u("Удаленные записи…");
const QString versionsItem = u("Прежние версии…");

// Steps of an hour, so that each time shows apart in minutes.
constexpr std::int64_t hour = 3600;
// Read by testClock() at each call, so a test sets it before the write that is to carry the time.
// Tests move it on; init() sets it back.
std::int64_t clockNow = 1'700'000'000;
std::int64_t testClock() { return clockNow; }

// Written by the vault's own formatter, so a comparison asks which time a row carries and not how
// a time is spelled.
QString when(std::int64_t time) { return QString::fromStdString(vault::binTimeText(time)); }

} // namespace

class TestBinWindow : public QObject {
    Q_OBJECT
    MainWindowFixture fixture;
    // Set anew by init(); cleanup() closes the window, so the pointer holds for one test only.
    ui::Window* list = nullptr;

    // Unlocks the vault afresh on each call; value() throws if the master password gives no key.
    vault::VaultKey key() const { return vault::checkMaster(fixture.dir->directory(), master).key.value(); }

    QList<QStringList> storedEntries() const
    {
        QList<QStringList> entries;
        for (const auto& entry : vault::readRecords(fixture.dir->directory(), key()).entries)
            entries << pieceStrings(entry);
        return entries;
    }

    // Replaces the store's entry `index` with `login` and `password`, as an edit does, at `time`.
    bool edit(std::size_t index, const std::string& login, const std::string& password, std::int64_t time)
    {
        clockNow = time;
        // Entries and lines come from one read, so that index names the same entry in both.
        const vault::StoreRead read = vault::readRecords(fixture.dir->directory(), key(), true);
        const vault::SealedEntry sealed =
            vault::sealEntry(key(), std::string(read.entries[index][0].c_str()), login, password);
        // A refused seal leaves no record to dereference, so it is tested first; false tells of
        // either failure.
        return sealed.record &&
               vault::replaceEntry(fixture.dir->directory(), read.lines[index], *sealed.record).outcome == vault::EntryWrite::Outcome::Done;
    }

    bool remove(std::size_t index, std::int64_t time)
    {
        // Set before the write, which the bin stamps with this time. Entries after index move up
        // by one, so a caller removing several must count again.
        clockNow = time;
        const vault::StoreRead read = vault::readRecords(fixture.dir->directory(), key(), true);
        return vault::removeEntry(fixture.dir->directory(), read.lines[index]).outcome == vault::EntryWrite::Outcome::Done;
    }

    // Each row of the window's table, its cells joined by " | ".
    static QStringList rows(ui::Window* window)
    {
        QStringList texts;
        auto* table = gui::child<QTreeWidget>(window, "Bin");
        // Without a table the list comes out empty, and the caller's comparison fails instead of
        // the test crashing.
        for (int i = 0; table && i < table->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells << table->topLevelItem(i)->text(column);
            // A row reads number, service, login, time and what happened, as in "1 | bank | boris
            // | … | изменена"; the tests cut it apart by these places.
            texts << cells.join(" | ");
        }
        return texts;
    }

    static void choose(ui::Window* window, int row)
    {
        // Rows count from 0, while the number shown in the first cell starts at 1. A negative row
        // leaves the choice as the window has it.
        auto* table = gui::child<QTreeWidget>(window, "Bin");
        if (row >= 0)
            table->setCurrentItem(table->topLevelItem(row));
    }

    // Chooses `row`, types `typed` as the master password and presses `button`.
    static void press(ui::Window* window, int row, const QString& button, const QString& typed = QString::fromStdString(master))
    {
        choose(window, row);
        gui::child<QLineEdit>(window, "Master")->setText(typed);
        // QVERIFY returns from this helper alone: the failure is recorded, but the calling test
        // runs on.
        QVERIFY(gui::click(window, button));
    }

private slots:
    void initTestCase()
    {
        gui::initialise();
        vault::setBinClock(testClock);
    }
    void cleanupTestCase() { vault::setBinClock(nullptr); }

    // shop removed, then mail and bank each changed, an hour apart.
    void init()
    {
        // Back to the start, as the test before may have moved the clock.
        clockNow = 1'700'000'000;
        QVERIFY(fixture.open(master));
        for (const auto& [service, login, password] : {std::tuple{"mail", "anna", "pw-a"}, {"bank", "boris", "pw-b"}, {"shop", "vera", "pw-c"}})
            QVERIFY(fixture.save(master, service, login, password));
        // Each argument is worked out from the time the last call left, so the hours add up: shop
        // at +1, mail at +2, bank at +3, where clockNow stays. Tests therefore expect bank at
        // clockNow, mail an hour and shop two hours earlier. Shop goes first, being last in the
        // store, so that 0 and 1 still mean mail and bank.
        QVERIFY(remove(2, clockNow + hour));
        QVERIFY(edit(0, "anna2", "pw-a2", clockNow + hour));
        QVERIFY(edit(1, "boris", "pw-b2", clockNow + hour));
        list = fixture.openList(master);
        QVERIFY(list);
    }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    // Each menu offers its item in its place, named in the window's tool tip.
    void menusOfferTheBin_data()
    {
        QTest::addColumn<bool>("entry");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("title");
        QTest::newRow("list") << false
                              << QStringList{u("Найти запись…"), u("Проверить пароли…"), binItem, u("Сменить мастер-пароль…")}
                              << u("Правая кнопка мыши или клавиша меню: найти запись, проверить пароли, вернуть удаленные записи, "
                                   "сменить мастер-пароль")
                              << u("Удаленные записи");
        QTest::newRow("entry") << true
                               << QStringList{u("Копировать логин"), u("Копировать пароль"), u("Изменить запись…"),
                                              u("Удалить запись…"), versionsItem}
                               << u("Правая кнопка мыши или клавиша меню: копировать, изменить, удалить, прежние версии")
                               << u("Прежние версии: mail");
    }

    void menusOfferTheBin()
    {
        QFETCH(bool, entry);
        QFETCH(QStringList, items);
        QFETCH(QString, toolTip);
        QFETCH(QString, title);
        // Entry 0 is mail, the name the second row expects in the title.
        ui::Window* window = entry ? MainWindowFixture::showEntry(list, 0) : list;
        QVERIFY(window);
        QCOMPARE(window->toolTip(), toolTip);
        QMenu* menu = driver::openContextMenu(window, QContextMenuEvent::Keyboard);
        QVERIFY(menu);
        QCOMPARE(driver::menuItems(menu), items);
        menu->close();
        // Only the entry's menu ends with the versions item; the list's ends with the change of
        // master password and so falls to binItem.
        ui::Window* bin = driver::chooseFromMenu(window, items.back() == versionsItem ? versionsItem : binItem);
        QVERIFY(bin);
        QCOMPARE(bin->windowTitle(), title);
        QCOMPARE(gui::overflows(bin), QStringList());
    }

    // Newest first, never a password; each cell told whole to a screen reader and
    // in its tool tip; Tab reaches the table, the master password and each button.
    void rowsAreToldWithoutPasswords()
    {
        ui::Window* bin = driver::chooseFromMenu(list, binItem);
        QVERIFY(bin);
        // The numbers run with the rows, the newest change being 1.
        const QStringList expected{
            "1 | bank | boris | " + when(clockNow) + u(" | изменена"),
            "2 | mail | anna | " + when(clockNow - 1 * hour) + u(" | изменена"),
            "3 | shop | vera | " + when(clockNow - 2 * hour) + u(" | удалена"),
        };
        QCOMPARE(rows(bin), expected);
        QCOMPARE(gui::child<QLabel>(bin, "Bin_Count")->text(), u("Строк: 3."));
        auto* table = gui::child<QTreeWidget>(bin, "Bin");
        QAccessibleInterface* cells = QAccessible::queryAccessibleInterface(table);
        QVERIFY(cells && cells->tableInterface());
        QCOMPARE(cells->text(QAccessible::Name), u("Удаленные записи"));
        for (int row = 0; row < table->topLevelItemCount(); ++row)
            for (int column = 0; column < table->columnCount(); ++column) {
                const QString text = table->topLevelItem(row)->text(column);
                QCOMPARE(cells->tableInterface()->cellAt(row, column)->text(QAccessible::Name), text);
                QCOMPARE(table->topLevelItem(row)->toolTip(column), text);
                // Name and tool tip equal this text, so one search covers all three. The current
                // "pw-a2" and "pw-b2" contain "pw-a" and "pw-b" and would be caught as well.
                for (const char* password : {"pw-a", "pw-b", "pw-c"})
                    QVERIFY(!text.contains(password));
            }
        QStringList reached;
        // The focus chain is a ring that comes back to the window itself. It also holds labels and
        // other widgets Tab passes over, hence the filter.
        for (QWidget* w = bin->nextInFocusChain(); w != bin; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(bin))
                reached << w->objectName();
        // The outer parentheses keep the braces' commas from splitting the macro's arguments.
        QCOMPARE(reached, (QStringList{"Bin", "Master", "Master_Show", "Bin_Restore", "Bin_Copy", "Bin_Forget"}));
    }

    // A removed line comes back at the end; an earlier version in the place of the
    // line that replaced it, which goes into the bin; a wrong master password, or
    // no line chosen, writes nothing and says why.
    void restorePutsTheLineBack_data()
    {
        // Row in the bin from 0: bank, mail, shop; -1 chooses none.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<QStringList>>("stored");
        QTest::addColumn<QStringList>("binRows");
        QTest::addColumn<QStringList>("listItems"); // the list window's items, as it then speaks them
        const QStringList mailNow{"mail", "anna2", "pw-a2"};
        const QStringList bankNow{"bank", "boris", "pw-b2"};
        // Shop leaves the bin and no new line enters it, so two remain.
        QTest::newRow("removed") << 2 << QString::fromStdString(master) << QStringList{"Bin_Restored"}
                                 << QList<QStringList>{mailNow, bankNow, {"shop", "vera", "pw-c"}}
                                 << QStringList{u("bank изменена"), u("mail изменена")} << QStringList{u("mail — anna2"), u("bank — boris"), u("shop — vera")};
        // Two lines change places: anna's leaves the bin and anna2's enters as the newest, so mail
        // stands first and the count stays three.
        QTest::newRow("earlier version") << 1 << QString::fromStdString(master) << QStringList{"Bin_Replaced"}
                                         << QList<QStringList>{{"mail", "anna", "pw-a"}, bankNow}
                                         << QStringList{u("mail изменена"), u("bank изменена"), u("shop удалена")}
                                         << QStringList{u("mail — anna"), u("bank — boris")};
        QTest::newRow("wrong master") << 1 << u("Master#2") << QStringList{"Master_err"}
                                      << QList<QStringList>{mailNow, bankNow}
                                      << QStringList{u("bank изменена"), u("mail изменена"), u("shop удалена")} << QStringList{u("mail — anna2"), u("bank — boris")};
        // The master password is right here, so the refusal can come only from the missing choice.
        QTest::newRow("nothing chosen") << -1 << QString::fromStdString(master) << QStringList{"Bin_None"}
                                        << QList<QStringList>{mailNow, bankNow}
                                        << QStringList{u("bank изменена"), u("mail изменена"), u("shop удалена")} << QStringList{u("mail — anna2"), u("bank — boris")};
    }

    void restorePutsTheLineBack()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        QFETCH(QList<QStringList>, stored);
        QFETCH(QStringList, binRows);
        QFETCH(QStringList, listItems);
        ui::Window* bin = driver::chooseFromMenu(list, binItem);
        QVERIFY(bin);
        // Without this step the line replaced now would carry the same time as bank's change, and
        // the order of the two would not be settled by time.
        clockNow += 10;
        gui::AccessibleEventLog log;
        press(bin, row, "Bin_Restore", typed);
        QCOMPARE(gui::shownSlots(bin), shown);
        QCOMPARE(storedEntries(), stored);
        QStringList told;
        // Cells 1 and 4, service and what happened: "3 | shop | vera | … | удалена" becomes "shop
        // удалена". The number and the time are left out.
        for (const QString& line : rows(bin))
            told << line.section(" | ", 1, 1) + ' ' + line.section(" | ", 4, 4);
        QCOMPARE(told, binRows);
        // spokenItem() belongs to ui::DropDown, while the box is looked up as QComboBox. The cast
        // is unchecked and holds only as long as the list window makes "com" a ui::DropDown.
        auto* services = static_cast<ui::DropDown*>(gui::child<QComboBox>(list, "com"));
        QStringList items;
        for (int item = 0; item < services->count(); ++item)
            items << services->spokenItem(item);
        QCOMPARE(items, listItems);
        // The result is spoken: the slot that showed is announced.
        const bool spoken = std::any_of(log.events.cbegin(), log.events.cend(), [](const auto& event) {
            return event.type == QAccessible::ObjectShow && event.object->role() == QAccessible::Notification;
        });
        // Asked of the refusals too: Master_err and Bin_None must be spoken like a success.
        QVERIFY(spoken);
    }

    // The chosen line's password, marked secret for clipboard managers and taken back after 30 seconds.
    void copyPutsThePasswordOnTheClipboard_data()
    {
        QTest::addColumn<bool>("versions");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("password");
        QTest::newRow("removed line") << false << 2 << "pw-c";
        // Bank's password before the change, not the "pw-b2" now in the store.
        QTest::newRow("earlier version") << false << 0 << "pw-b";
        QTest::newRow("entry's earlier version") << true << 0 << "pw-a";
    }

    void copyPutsThePasswordOnTheClipboard()
    {
        QFETCH(bool, versions);
        QFETCH(int, row);
        QFETCH(QString, password);
        ui::Window* bin = versions ? driver::chooseFromMenu(MainWindowFixture::showEntry(list, 0), versionsItem)
                                   : driver::chooseFromMenu(list, binItem);
        QVERIFY(bin);
        QGuiApplication::clipboard()->clear();
        // Unlike press(), no master password is typed: copying works without it.
        choose(bin, row);
        QVERIFY(gui::click(bin, "Bin_Copy"));
        QCOMPARE(gui::shownSlots(bin), QStringList{"Bin_Copied"});
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QCOMPARE(data->text(), password);
        QCOMPARE(data->data(ui::SecretClipboard::secretHint()), QByteArray("secret"));
        QTimer* clear = ui::SecretClipboard::instance().clearTimer();
        QVERIFY(clear->isActive());
        // The interval, in milliseconds, is checked instead of waiting it out.
        QCOMPARE(clear->interval(), 30'000);
        ui::SecretClipboard::instance().clearIfStillOurs();
    }

    // Tab into the table chooses its first row, as the keyboard shows it.
    void tabChoosesTheFirstRow()
    {
        ui::Window* bin = driver::chooseFromMenu(list, binItem);
        QVERIFY(bin);
        // focusWidget() answers only for the active window, so this one is made active first.
        QApplication::setActiveWindow(bin);
        QTest::keyClick(bin, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), gui::child<QWidget>(bin, "Bin"));
        // No row is chosen by the test: the copy can succeed only if Tab chose one.
        QVERIFY(gui::click(bin, "Bin_Copy"));
        QCOMPARE(gui::shownSlots(bin), QStringList{"Bin_Copied"});
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("pw-b"));
        ui::SecretClipboard::instance().clearIfStillOurs();
    }

    // «Удалить навсегда» asks first: «Отмена» keeps the line, the question's button drops it.
    void forgetAsksFirst()
    {
        ui::Window* bin = driver::chooseFromMenu(list, binItem);
        QVERIFY(bin);
        // Read from the vault at each call, so that it tells what is stored and not what the table
        // shows.
        const auto binSize = [this] { return vault::readBin(fixture.dir->directory(), key()).items.size(); };
        // Cancel comes first: had it dropped the line, the second round could not count three
        // again.
        for (const char* answer : {"Question_Cancel", "Bin_Forget_Yes"}) {
            // press() returns nothing, so the question is found as the window that was not open
            // before.
            const auto before = gui::openWindows();
            press(bin, 2, "Bin_Forget");
            const auto opened = gui::newWindows(before);
            QCOMPARE(opened.size(), 1);
            ui::Window* question = opened.front();
            QCOMPARE(question->windowTitle(), u("Удалить навсегда"));
            // Row 2 is told by its number, 3, and by its removal time, two hours before bank's
            // change.
            QCOMPARE(question->canvas()->items().front()->text,
                     u("Удалить навсегда строку 3: «shop», логин «vera», удалена %1?").arg(when(clockNow - 2 * hour)));
            QCOMPARE(binSize(), std::size_t(3));
            QVERIFY(gui::click(question, answer));
            gui::settle();
        }
        QCOMPARE(binSize(), std::size_t(2));
        QCOMPARE(rows(bin).size(), 2);
        QCOMPARE(gui::shownSlots(bin), QStringList{"Bin_Forgotten"});
    }

    // An entry's window shows its own earlier versions only, newest first, and
    // follows a change made in its edit window.
    void versionsAreTheEntrysOwn()
    {
        ui::Window* entry = MainWindowFixture::showEntry(list, 0);
        QVERIFY(entry);
        ui::Window* versions = driver::chooseFromMenu(entry, versionsItem);
        QVERIFY(versions);
        // The number is the line's place in the whole bin, where bank is 1, so this only row
        // starts at 2.
        QCOMPARE(rows(versions), (QStringList{"2 | mail | anna | " + when(clockNow - 1 * hour) + u(" | изменена")}));
        ui::Window* change = driver::chooseFromMenu(entry, u("Изменить запись…"));
        QVERIFY(change);
        clockNow += hour;
        QVERIFY(gui::fill(change, {{"login", "3"}, {"Master", QString::fromStdString(master)}}));
        QVERIFY(gui::clickForWindow(change, "Edit_Save"));
        // The new change takes 1, bank moves to 2 and is not shown, and the first version becomes
        // 3. An hour was added, so that version is now two hours old.
        QCOMPARE(rows(versions), (QStringList{"1 | mail | anna2 | " + when(clockNow) + u(" | изменена"),
                                              "3 | mail | anna | " + when(clockNow - 2 * hour) + u(" | изменена")}));
    }

    // The notice after a removal still puts the entry back; the bin, open beside, follows both.
    void removalNoticeStillRestores()
    {
        ui::Window* bin = driver::chooseFromMenu(list, binItem);
        QVERIFY(bin);
        ui::Window* removal = driver::chooseFromMenu(MainWindowFixture::showEntry(list, 1), u("Удалить запись…"));
        QVERIFY(removal);
        gui::child<QLineEdit>(removal, "Master")->setText(QString::fromStdString(master));
        ui::Window* notice = gui::clickForWindow(removal, "Remove");
        QVERIFY(notice);
        // The three from init() and the bank line just removed.
        QCOMPARE(rows(bin).size(), 4);
        QVERIFY(rows(bin).front().contains(u("bank | boris | ")));
        QVERIFY(gui::clickForWindow(notice, "Restore"));
        QCOMPARE(storedEntries().size(), 2);
        QCOMPARE(rows(bin).size(), 3);
    }
};

QTEST_MAIN(TestBinWindow)
#include "test_bin_window.moc"
