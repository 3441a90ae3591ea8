// «Поиск записи», opened from the list window's menu, with real widgets.

#include "support/gui_test.h"
#include "support/main_window_fixture.h"
#include "support/test_text.h"
#include "manager/known_entry.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QListView>
#include <QTest>

namespace {

const std::string master = "Master#1";

// The passwords are unique, so the Password2 label of an opened window identifies the entry even
// between the two namesakes. The order of the list matters too: itFollowsAnEdit() takes the second
// store line for "bank".
struct Saved {
    std::string service, login, password;
};

// Two entries share a service and a login; each has its own password.
const std::vector<Saved> saved = {
    {"mail", "anna", "pw-1"}, {"bank", "bob", "pw-2"}, {"mail", "anna", "pw-3"}, {"Gmail", "carl", "pw-4"}, {"shop", "mailer", "pw-5"},
};

// Reads through the model, not the painted view, so one helper can compare the visible text, the
// tool tip and the accessible text by role.
QStringList rowTexts(QListView* rows, int role = Qt::DisplayRole)
{
    QStringList texts;
    for (int row = 0; row < rows->model()->rowCount(); ++row)
        texts << rows->model()->index(row, 0).data(role).toString();
    return texts;
}

QString labelText(ui::Window* window, const char* name)
{
    auto* label = gui::child<QLabel>(window, name);
    // A missing label gives a text that no test expects, so the comparison fails with a readable
    // value and no null pointer is followed.
    return label ? label->text() : QString("<none>");
}

} // namespace

class TestSearchWindow : public QObject {
    Q_OBJECT
    MainWindowFixture fixture;
    // Set again by init() for each test; the window it points to is closed by cleanup(), so it
    // must not be kept from one test to the next.
    ui::Window* list = nullptr;

    ui::Window* openSearch() { return driver::chooseFromMenu(list, u("Найти запись…")); }

    // The entry window that Enter opens from `target`.
    static ui::Window* enterFor(QWidget* target)
    {
        // Compares the open windows before and after the key press. Null covers both no new window
        // and more than one, so an Enter that opened an entry twice would fail too.
        const auto before = gui::openWindows();
        QTest::keyClick(target, Qt::Key_Return);
        gui::settle();
        const auto opened = gui::newWindows(before);
        return opened.size() == 1 ? opened.front() : nullptr;
    }

private slots:
    void initTestCase() { gui::initialise(); }
    void init()
    {
        QVERIFY(fixture.open(master));
        // Saved one after another and before the list opens, so the list starts with all five and
        // the store lines follow the order of the table.
        for (const Saved& entry : saved)
            QVERIFY(fixture.save(master, entry.service, entry.login, entry.password));
        list = fixture.openList(master);
        QVERIFY(list);
    }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    // The menu's first item, named first in the tool tip; a new window per press, typed into at once.
    void theListMenuOpensASearch()
    {
        QMenu* menu = driver::openContextMenu(list, QContextMenuEvent::Keyboard);
        QVERIFY(menu);
        const QStringList items = driver::menuItems(menu);
        QVERIFY(items.size() >= 2);
        // Compares the first two items alone, so this test does not depend on what the rest of the
        // menu offers.
        QCOMPARE(items.mid(0, 2), QStringList({u("Найти запись…"), u("Проверить пароли…")}));
        // Opened from the keyboard, the menu has its first item active, so Enter would start a
        // search without an arrow key.
        QCOMPARE(menu->activeAction(), menu->actions().front());
        menu->close();
        QVERIFY(list->toolTip().startsWith(u("Правая кнопка мыши или клавиша меню: найти запись, проверить пароли")));

        ui::Window* search = openSearch();
        QVERIFY(search);
        QCOMPARE(search->windowTitle(), u("Поиск записи"));
        QCOMPARE(gui::overflows(search), QStringList());
        auto* field = gui::child<QLineEdit>(search, "Search");
        QVERIFY(field);
        QCOMPARE(field->accessibleName(), u("Найти"));
        // focusWidget() names the child that has the focus within this window, whether or not the
        // window is the active one.
        QCOMPARE(search->focusWidget(), field);
        QVERIFY(gui::accessibleTree(search).contains(u("StaticText Найти:")));
        ui::Window* second = openSearch();
        QVERIFY(second && second != search);
    }

    // The rows and the count follow each keystroke; each row says what a screen reader says.
    void rowsFollowTheText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        // The order differs from the unfiltered list. The two entries whose service is the text
        // itself come first, then Gmail, which contains it, then shop, found through its login
        // "mailer".
        const QStringList mail = {u("mail — anna, 1 из 2 с этим названием"), u("mail — anna, 2 из 2 с этим названием"),
                                  u("Gmail — carl"), u("shop — mailer")};
        // Sorted by service without regard to case, so Gmail stands between bank and mail although
        // it was saved fourth.
        QTest::newRow("nothing typed: every entry")
            << QString() << QStringList{u("bank — bob"), u("Gmail — carl"), mail[0], mail[1], u("shop — mailer")};
        QTest::newRow("a part of names and logins") << "MAIL" << mail;
        // The same four keys as "mail" pressed in the Russian layout: m gives ь, a gives ф, i
        // gives ш and l gives д.
        QTest::newRow("typed in the Russian layout") << u("ьфшд") << mail;
        QTest::newRow("a login alone") << "bo" << QStringList{u("bank — bob")};
        // The last letter is neither ASCII nor Russian. It must not be dropped, as the remaining
        // "mail" would find four rows.
        QTest::newRow("other non-ASCII text") << u("mailé") << QStringList();
        // Spaces count as typed text, unlike an empty field, which shows all the entries.
        QTest::newRow("spaces only") << "   " << QStringList();
        // The tab must not be skipped either, since "mail" without it would match.
        QTest::newRow("control characters") << "ma\til" << QStringList();
    }

    void rowsFollowTheText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        ui::Window* search = openSearch();
        QVERIFY(search);
        auto* matches = gui::child<QListView>(search, "Matches");
        QVERIFY(matches);
        // The count stands there before the first key, with the whole store as its total.
        QCOMPARE(labelText(search, "Found"), u("Найдено: 5 из 5"));
        QVERIFY(gui::type(search, "Search", typed));
        QCOMPARE(rowTexts(matches), rows);
        QCOMPARE(rowTexts(matches, Qt::ToolTipRole), rows);
        QCOMPARE(rowTexts(matches, Qt::AccessibleTextRole), rows);
        QCOMPARE(labelText(search, "Found"), u("Найдено: %1 из 5").arg(rows.size()));
    }

    // A pasted 10,000 characters find nothing, at once.
    void aHugeTextFindsNothing()
    {
        ui::Window* search = openSearch();
        QVERIFY(search);
        // Set in one step, as a paste would be, with no key event for each character.
        gui::child<QLineEdit>(search, "Search")->setText(QString(10000, u'a'));
        QCOMPARE(gui::child<QListView>(search, "Matches")->model()->rowCount(), 0);
        QCOMPARE(labelText(search, "Found"), u("Найдено: 0 из 5"));
    }

    // Down moves into the matches, Down again to the second namesake, Enter opens
    // that very entry; Enter in the field opens the chosen match, or the first.
    void theKeyboardOpensTheRightNamesake()
    {
        ui::Window* search = openSearch();
        QVERIFY(search);
        auto* field = gui::child<QLineEdit>(search, "Search");
        auto* matches = gui::child<QListView>(search, "Matches");
        // The rows are now: 0 is mail with pw-1, 1 is mail with pw-3, 2 is Gmail and 3 is shop.
        // The passwords checked below follow from this order.
        QVERIFY(gui::type(search, "Search", "mail"));

        // No row has been chosen yet, so Enter in the field takes row 0.
        ui::Window* first = enterFor(field);
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), u("mail (1 из 2 с этим названием)"));
        QCOMPARE(labelText(first, "Password2"), QString("pw-1"));

        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(search->focusWidget(), matches);
        // The first Down moves the focus and lands on row 0; it must not pass over it to row 1.
        QCOMPARE(matches->currentIndex().row(), 0);
        QTest::keyClick(matches, Qt::Key_Down);
        QCOMPARE(matches->currentIndex().row(), 1);
        ui::Window* second = enterFor(matches);
        QVERIFY(second);
        QCOMPARE(second->windowTitle(), u("mail (2 из 2 с этим названием)"));
        QCOMPARE(labelText(second, "Login2"), QString("anna"));
        QCOMPARE(labelText(second, "Password2"), QString("pw-3"));

        // The key goes straight to the field although the list has the focus. Row 1 is still
        // current, so pw-3 opens; falling back to the first match would give pw-1.
        ui::Window* chosen = enterFor(field); // the match chosen stays chosen
        QVERIFY(chosen);
        QCOMPARE(labelText(chosen, "Password2"), QString("pw-3"));

        QVERIFY(gui::type(search, "Search", "x")); // «mailx»: nothing to open
        QVERIFY(!enterFor(field));
    }

    // A double-click opens the entry under it, once.
    void aDoubleClickOpensOneEntry()
    {
        ui::Window* search = openSearch();
        QVERIFY(search);
        QVERIFY(gui::type(search, "Search", "shop"));
        auto* matches = gui::child<QListView>(search, "Matches");
        // The rectangle is in viewport coordinates, so its centre is mapped to the search window
        // before the click.
        const QRect row = matches->visualRect(matches->model()->index(0, 0));
        const auto before = gui::openWindows();
        // Sent to the window handle, so Qt itself finds the widget under the point, as with a real
        // mouse.
        QTest::mouseDClick(search->windowHandle(), Qt::LeftButton, {}, matches->viewport()->mapTo(search, row.center()));
        gui::settle();
        const auto opened = gui::newWindows(before);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(labelText(opened.front(), "Password2"), QString("pw-5"));
    }

    // A screen reader hears the count once typing pauses, not at every key.
    void theCountIsToldOnceTypingPauses()
    {
        ui::Window* search = openSearch();
        QVERIFY(search);
        gui::AccessibleEventLog log;
        // Collects the names of the notifications shown so far. It runs through the log anew on
        // each call, so the retried comparison below sees events that arrive while it waits.
        const auto told = [&log] {
            QStringList texts;
            for (const auto& event : log.events)
                if (event.type == QAccessible::ObjectShow && event.object->role() == QAccessible::Notification)
                    texts << event.object->text(QAccessible::Name);
            return texts;
        };
        QVERIFY(gui::type(search, "Search", "mai"));
        // Three keys were pressed and nothing has been announced yet.
        QCOMPARE(told(), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(told(), QStringList{u("Найдено: 4 из 5")}, 3000);
        // The extra wait would bring out a late second announcement, such as one left over from
        // "m" or "ma".
        QTest::qWait(700);
        QCOMPARE(told().size(), 1);
    }

    // An entry changed in another window is found by what it now holds.
    void itFollowsAnEdit()
    {
        ui::Window* search = openSearch();
        QVERIFY(search);
        auto* matches = gui::child<QListView>(search, "Matches");
        QVERIFY(gui::type(search, "Search", "piggy"));
        QCOMPARE(matches->model()->rowCount(), 0);
        const auto key = vault::checkMaster(fixture.dir->directory(), master).key;
        QVERIFY(key);
        const vault::StoreRead read = vault::readRecords(fixture.dir->directory(), *key, true);
        // The service alone changes, from bank to piggy; login and password stay as saved.
        manager::KnownEntry changed{{vault::SecureString("piggy"), vault::SecureString("bob"), vault::SecureString("pw-2")},
                                    read.lines[1], false, {}};
        // The news is sent directly and the store file is not rewritten, so the row can come only
        // from the signal. The old line tells which entry is meant.
        emit manager::EntryNews::instance().changed(read.lines[1], changed);
        QCOMPARE(rowTexts(matches), QStringList{u("piggy — bob")});
        // The total is still 5: the changed entry takes the place of the old one and is not added
        // beside it.
        QCOMPARE(labelText(search, "Found"), u("Найдено: 1 из 5"));
    }

    // It closes with its list window, its rows gone with it.
    void itClosesWithItsListWindow()
    {
        // Both are guarded pointers, because closing the list may hide the search or delete it
        // together with its model.
        QPointer<ui::Window> search = openSearch();
        QVERIFY(search);
        QPointer<QAbstractItemModel> rows = gui::child<QListView>(search, "Matches")->model();
        QCOMPARE(rows->rowCount(), 5);
        list->close();
        QVERIFY(!search || !search->isVisible());
        // A model that outlives its window for a while must already be empty, since its rows carry
        // the names and logins of the entries.
        QVERIFY(!rows || rows->rowCount() == 0);
    }
};

QTEST_MAIN(TestSearchWindow)
#include "test_search_window.moc"
