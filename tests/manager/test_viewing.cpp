/*
 * Drives the path from the main window to a saved entry by clicks and typing, against files in the
 * fixture's temporary directory. A test saves records, unlocks them through openList(), then opens
 * entries by their position in the list and checks texts, tool tips, accessibility and clipboard.
 * Other tests break or swap the "Key" and "Passwords" files and check which window or message
 * answers. The fixture is opened afresh before a test and its windows closed afterwards, but the
 * clipboard, its clearing timer and the tool tip belong to the whole process, so tests that touch
 * them put them back in order themselves.
 */
#include "manager/main_window.h"
#include "support/gui_test.h"
#include "support/main_window_fixture.h"
#include "support/record_text.h"
#include "support/temp_dir.h"
#include "support/test_text.h"
#include "ui/secret_clipboard.h"
#include "ui/secret_text.h"
#include "vault/charset.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

// The fixture is opened with this password. The rows of unlockFailuresKeepTheDialog_data() spell
// the same text out again, so the two must change together.
const std::string master = "Master#1";
// openList() finds its window by this title, and the unlock failures use it to show that no list
// has opened.
const QString listTitle = QString::fromUtf8("Сохраненные пароли");

// What is wrong with the files when the password is typed. None leaves them whole, so that the
// typed text alone is at fault.
enum class UnlockFault { None, NoKey, Damaged, OtherKey, StoreDirectory };
// What stands at the path of "Passwords" when the view button is pressed.
enum class StoreKind { Missing, Empty, Content, Fifo, Directory, DanglingLink };

} // namespace

// Qt Test carries the values of data columns as QVariant, which needs the enums known to the
// meta-type system. The macro specialises a Qt template and so has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(UnlockFault)
Q_DECLARE_METATYPE(StoreKind)

class TestViewing : public QObject {
    Q_OBJECT
    MainWindowFixture fixture;



    void save(const std::string& service, const std::string& login, const std::string& password)
    {
        // A failed check here marks the test as failed but returns from this helper alone; the
        // calling test runs on.
        QVERIFY(fixture.save(master, service, login, password));
    }

    // The unlock dialog, tracked: a correct password closes it.
    QPointer<ui::Window> unlockWith(const QString& typed)
    {
        // The dialog may be destroyed by the very click that unlocks it. QPointer then turns null,
        // where a plain pointer would dangle.
        QPointer<ui::Window> dialog = gui::clickForWindow(fixture.main, "Sh_Pass");
        if (!dialog || !gui::type(dialog, "Show_pass_in", typed) || !gui::click(dialog, "Show"))
            return nullptr;
        // Null has two meanings for a caller: a step above failed, or the dialog is already gone
        // because the password was right.
        return dialog;
    }

    // Unlocks with the right password and gives the list window. Callers check the result for null
    // before they use what the list holds.
    ui::Window* openList()
    {
        const QPointer<ui::Window> dialog = unlockWith(QString::fromStdString(master));
        // A null dialog is let through, since one destroyed on closing looks just like that; the
        // lookup by title then decides whether unlocking worked.
        if (dialog && dialog->isVisible())
            return nullptr; // the unlock dialog closes before the list opens
        return gui::window(listTitle);
    }

    static QString labelText(ui::Window* w, const QString& name)
    {
        auto* label = gui::child<QLabel>(w, name);
        return label ? label->text() : QString("<none>");
    }

private slots:
    void initTestCase() { gui::initialise(); }
    // Runs before each test function and again before each data row, so a row may ruin the files
    // without harming the next. If it fails, Qt Test skips the function itself.
    void init() { QVERIFY(fixture.open(master)); }
    // A failed check returns from a test at once and leaves its windows open; closing them here
    // keeps them away from the next test.
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    // Qt Test pairs this with the test of the same name without "_data" and runs that test once
    // for each row.
    void noEntriesWindowForAnEmptyOrMissingStore_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::newRow("empty store") << false;
        QTest::newRow("no store") << true;
    }

    void noEntriesWindowForAnEmptyOrMissingStore()
    {
        QFETCH(bool, missing);
        // The "empty store" row changes nothing and relies on the fixture leaving a store without
        // records.
        if (missing)
            std::filesystem::remove(fixture.dir->file("Passwords"));
        ui::Window* err = gui::clickForWindow(fixture.main, "Sh_Pass");
        QVERIFY(err);
        QCOMPARE(err->windowTitle(), QString::fromUtf8("Ошибка"));
        QCOMPARE(err->size(), QSize(380, 150));
        QCOMPARE(gui::overflows(err), QStringList());
        QCOMPARE(gui::child<QPushButton>(err, "Destroy_Err_B")->font().pixelSize(), 10);
        QVERIFY(gui::click(err, "Destroy_Err_B"));
        // The whole list of open windows is compared, so an unlock dialog left beside the error
        // window would fail here as well.
        QCOMPARE(gui::openWindows(), QList<ui::Window*>({fixture.main}));
    }

    void oneRecordUnlocksAndShows()
    {
        save("mail", "me@example.org", "s3cret pass");
        ui::Window* list = openList();
        QVERIFY(list);
        QCOMPARE(list->size(), QSize(400, 260));
        QCOMPARE(gui::overflows(list), QStringList());
        auto* services = gui::child<QComboBox>(list, "com");
        QCOMPARE(services->count(), 1);
        // Index -1 means that no item is chosen when the list opens, which is what the press of
        // the button below depends on.
        QCOMPARE(services->currentIndex(), -1);
        QVERIFY(!gui::clickForWindow(list, "Show_I")); // nothing chosen, nothing opens

        ui::Window* entry = MainWindowFixture::showEntry(list, 0);
        QVERIFY(entry);
        QCOMPARE(entry->windowTitle(), QString("mail"));
        QCOMPARE(labelText(entry, "Login1"), QString::fromUtf8("Логин:"));
        QCOMPARE(labelText(entry, "Login2"), QString("me@example.org"));
        QCOMPARE(labelText(entry, "Password1"), QString::fromUtf8("Пароль:"));
        QCOMPARE(labelText(entry, "Password2"), QString("s3cret pass"));
        // Equal minimum and maximum fix the height at 130, while the width may grow so that long
        // values can be read.
        QCOMPARE(entry->minimumHeight(), 130);
        QCOMPARE(entry->maximumHeight(), 130);
        QVERIFY(entry->maximumWidth() > 300);
        QVERIFY(MainWindowFixture::showEntry(list, 0)); // every press opens one more
    }

    // The list holds every entry in saved order, duplicates included, and each
    // item opens its own entry: two under one name, and one added again later.
    // The shown text is the service alone; its tool tip and a screen reader tell
    // the login too, and the place among entries alike in both.
    void eachItemOpensItsOwnEntry()
    {
        // The records interleave two names so that a lookup by service would open the wrong entry.
        // The two "mail" records share their login too and differ in the password alone; the two
        // "bank" records differ in login.
        save("mail", "first", "one");
        save("bank", "b", "b");
        save("mail", "first", "two");
        save("bank", "b again", "b2");
        ui::Window* list = openList();
        QVERIFY(list);
        auto* services = gui::child<QComboBox>(list, "com");
        QCOMPARE(services->count(), 4);
        const QStringList names{"mail", "bank", "mail", "bank"};
        const QStringList logins{"first", "b", "first", "b again"};
        const QStringList passwords{"one", "b", "two", "b2"};
        // The place is told where service and login together do not single out a record. Items 0
        // and 2 are both mail/first and get 1 and 2 of 2; the logins "b" and "b again" already
        // tell items 1 and 3 apart, so their place is empty.
        const QStringList places{u("1 из 2 с этим названием"), QString(), u("2 из 2 с этим названием"), QString()};
        const QStringList spoken{u("mail — first, 1 из 2 с этим названием"), u("bank — b"),
                                 u("mail — first, 2 из 2 с этим названием"), u("bank — b again")};
        QAccessibleInterface* dropDown = QAccessible::queryAccessibleInterface(services);
        const QString instruction = QString::fromUtf8("Выберите нужный сервис из списка, а затем нажмите кнопку \"Открыть список\"");
        // Read before anything is chosen: a screen reader must hear that nothing is selected, not
        // an empty value.
        QCOMPARE(dropDown->text(QAccessible::Value), QString::fromUtf8("Ничего не выбрано"));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(services->itemText(i), names[i]);
            QCOMPARE(services->itemData(i, Qt::ToolTipRole).toString(), spoken[i]);
            ui::Window* entry = MainWindowFixture::showEntry(list, i);
            QCOMPARE(dropDown->text(QAccessible::Name), instruction);
            // showEntry() has just chosen item i, so the value spoken for the closed drop-down
            // must match the tool tip of that item.
            QCOMPARE(dropDown->text(QAccessible::Value), spoken[i]);
            QVERIFY(entry);
            // Item 0 is titled "mail (1 из 2 с этим названием)", item 1 plainly "bank". The login
            // is not part of the title even where the place is.
            QCOMPARE(entry->windowTitle(), places[i].isEmpty() ? names[i] : u("%1 (%2)").arg(names[i], places[i]));
            QCOMPARE(labelText(entry, "Login2"), logins[i]);
            QCOMPARE(labelText(entry, "Password2"), passwords[i]);
            const QString howToUse = u("Правая кнопка мыши или клавиша меню: копировать, изменить, удалить, прежние версии");
            QCOMPARE(entry->toolTip(), places[i].isEmpty() ? howToUse : u("Запись %1. %2").arg(places[i], howToUse));
        }
        // The removal asks about that one namesake.
        ui::Window* removal = driver::chooseFromMenu(MainWindowFixture::showEntry(list, 2), u("Удалить запись…"));
        QVERIFY(removal);
        QStringList asked;
        for (const auto& item : removal->canvas()->items())
            asked << item->text;
        // The first two lines must name the record exactly, since service and login alone would
        // fit item 0 too. Further lines of the window are not compared.
        QCOMPARE(asked.mid(0, 2), (QStringList{u("Удалить запись «mail», логин «first»,"), u("2 из 2 с этим названием?")}));
        QVERIFY(gui::overflows(removal).isEmpty());
    }

    // Without a mouse: Tab reaches the login, then the password, each in a visible
    // frame; Ctrl+C, the context-menu key and the accessible action copy the whole
    // value; every copy is told by a tool tip, and to screen readers by a notification.
    void copyingAnEntryByKeyboardAndScreenReader()
    {
        save("mail", "me@example.org", "s3cret pass");
        ui::Window* entry = MainWindowFixture::showEntry(openList(), 0);
        QVERIFY(entry);
        auto* login = gui::child<ui::SecretText>(entry, "Login2");
        auto* password = gui::child<ui::SecretText>(entry, "Password2");
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Emptied first, so that text left by an earlier test cannot satisfy the comparisons
        // below.
        clipboard->clear();
        // Taken before the window is activated, as the picture without a focus frame that later
        // grabs are compared with.
        const QImage unfocused = login->grab().toImage();
        QApplication::setActiveWindow(entry);
        QVERIFY(!login->hasFocus());
        QCOMPARE(login->grab().toImage(), unfocused); // nothing drawn while nothing has the focus

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(login->hasFocus());
        QVERIFY(login->grab().toImage() != unfocused);
        // Created after the Tab key, so the log covers the copy and not the change of focus before
        // it.
        gui::AccessibleEventLog log;
        QTest::keyClick(login, Qt::Key_C, Qt::ControlModifier);
        // Searched by type and role because other events may be logged around the notification, so
        // its position in the log is not relied on.
        const auto spoken = std::find_if(log.events.cbegin(), log.events.cend(), [](const auto& event) {
            return event.type == QAccessible::ObjectShow && event.object->role() == QAccessible::Notification;
        });
        QVERIFY(spoken != log.events.cend());
        QCOMPARE(spoken->object->text(QAccessible::Name), ui::SecretText::copiedNotice());
        // The notification must hang under the value it speaks of, not under the window or the
        // other value.
        QCOMPARE(spoken->object->parent(), QAccessible::queryAccessibleInterface(login));
        QCOMPARE(clipboard->text(), QString("me@example.org"));
        QCOMPARE(QToolTip::text(), ui::SecretText::copiedNotice());
        // The other checks compare with copiedNotice() itself and would follow a change of its
        // wording; this one pins the text. Its 30 seconds must agree with the timer interval
        // checked in copyingAnEntry().
        QCOMPARE(QString::fromUtf8("Скопировано. Буфер обмена будет очищен через 30 секунд."), ui::SecretText::copiedNotice());
        QCOMPARE(QAccessible::queryAccessibleInterface(login)->text(QAccessible::Description), ui::SecretText::copiedNotice());

        QTest::keyClick(login, Qt::Key_Tab);
        QVERIFY(password->hasFocus());
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), password->mapToGlobal(QPoint(0, 0)));
        // sendEvent() delivers at once, so the menu must be open when it returns, and it must be a
        // child of the label for findChild() to see it.
        QCoreApplication::sendEvent(password, &menuKey);
        auto* menu = password->findChild<QMenu*>();
        QVERIFY(menu && menu->isVisible());
        // Return is pressed with no arrow key before it, and QMenu triggers nothing on Return
        // unless an action is current. A menu opened by keyboard therefore has to come up with its
        // item already selected.
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(clipboard->text(), QString("s3cret pass"));

        for (ui::SecretText* value : {login, password}) {
            QAccessibleInterface* object = QAccessible::queryAccessibleInterface(value);
            QCOMPARE(object->role(), QAccessible::StaticText);
            QCOMPARE(object->text(QAccessible::Name), value->value());
            QCOMPARE(value->toolTip(), ui::SecretText::howToCopy());
            QVERIFY(object->actionInterface());
            QCOMPARE(object->actionInterface()->actionNames().front(), QString::fromUtf8("Копировать"));
            // Cleared in each round, so the text found afterwards can come from this action alone
            // and not from the copies made above.
            clipboard->clear();
            object->actionInterface()->doAction(QString::fromUtf8("Копировать"));
            QCOMPARE(clipboard->text(), value->value());
        }
        // The application has one tool tip, which would otherwise outlast this test.
        QToolTip::hideText();
    }

    // A value wider than its window ends in «…», with no glyph cut at the edge;
    // a wider window shows more of it, and all of it once wide enough. Its tool
    // accessible name and copy hold all of it; its tool tip none of it.
    void longValuesAreShortenedVisibly()
    {
        // 5 + 200 + 4 = 209 characters. The distinct ending is lost when the text is cut, and the
        // run of x makes any leaked part of the value easy to spot.
        const std::string value = "long-" + std::string(200, 'x') + "-end";
        save("mail", "me", value);
        ui::Window* entry = MainWindowFixture::showEntry(openList(), 0);
        QVERIFY(entry);
        auto* password = gui::child<ui::SecretText>(entry, "Password2");
        const QString whole = QString::fromStdString(value);
        QCOMPARE(password->value(), whole);
        QVERIFY(password->text().endsWith(QChar(0x2026)));
        // The label must end inside the window, and the next check measures the text itself from
        // the label's left edge, because a label can be narrower than the text it was given.
        QVERIFY(password->geometry().right() < entry->width());
        QVERIFY(password->x() + QFontMetrics(password->font()).horizontalAdvance(password->text()) <= entry->width());
        QVERIFY(!password->toolTip().contains("xxx"));
        QCOMPARE(QAccessible::queryAccessibleInterface(password)->text(QAccessible::Name), whole);
        QCOMPARE(labelText(entry, "Login2"), QString("me")); // a short value stays whole

        const qsizetype narrow = password->text().size();
        // The text is read straight after resize() with no turn of the event loop between, so it
        // has to be fitted anew within that call. At 600 it is longer but still cut; at 2000
        // nothing is cut.
        entry->resize(600, entry->height());
        QVERIFY(password->text().size() > narrow);
        QVERIFY(password->text().endsWith(QChar(0x2026)));
        QVERIFY(password->geometry().right() < entry->width());
        entry->resize(2000, entry->height());
        QCOMPARE(password->text(), whole);

        password->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), whole);
        QToolTip::hideText();
    }

    // What was typed is told in the dialog's slots; a file that cannot be used, in a
    // failure window with its reason.
    void unlockFailuresKeepTheDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<UnlockFault>("fault");
        // "shown" names the message slots filled in the dialog, "reported" the lines of the
        // failure window. A row expects one of the two and leaves the other empty, so a message in
        // the wrong place fails too.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("reported");
        const QString readKey = QString::fromUtf8("Не удалось прочитать файл «Key»:");
        const QString readStore = QString::fromUtf8("Не удалось прочитать файл «Passwords»:");
        const QString damaged = QString::fromUtf8("в нем есть поврежденные записи.");
        QTest::newRow("wrong password") << "Master#2" << UnlockFault::None << QStringList{"Saved_Sh_err"} << QStringList();
        QTest::newRow("empty password") << "" << UnlockFault::None << QStringList{"Saved_Sh_err"} << QStringList();
        // Text outside ASCII has a slot of its own and is not told as a wrong password.
        QTest::newRow("Cyrillic password") << QString::fromUtf8("пароль") << UnlockFault::None << QStringList{"Saved_Sh_err_ASCII"} << QStringList();
        QTest::newRow("key file missing") << "Master#1" << UnlockFault::NoKey << QStringList()
                                          << QStringList{readKey, QString::fromUtf8("файл не найден.")};
        QTest::newRow("damaged record") << "Master#1" << UnlockFault::Damaged << QStringList() << QStringList{readStore, damaged};
        // Here the password is right and the record is well formed, but it does not open under the
        // store's key; the user is told the same as for damage.
        QTest::newRow("record under another key") << "Master#1" << UnlockFault::OtherKey << QStringList() << QStringList{readStore, damaged};
        QTest::newRow("store not a file") << "Master#1" << UnlockFault::StoreDirectory << QStringList()
                                          << QStringList{readStore, QString::fromUtf8("это не обычный файл.")};
    }

    void unlockFailuresKeepTheDialog()
    {
        QFETCH(QString, typed);
        QFETCH(UnlockFault, fault);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, reported);
        // Saved before any fault is made, while the files are still whole. A record is needed in
        // any case: with an empty store the button opens an error window instead of the unlock
        // dialog.
        save("mail", "me", "pw");
        if (fault == UnlockFault::NoKey)
            std::filesystem::remove(fixture.dir->file("Key"));
        // The good record stays in front of the added line, so a single bad line is enough to keep
        // the list from opening.
        if (fault == UnlockFault::Damaged)
            fixture.dir->write("Passwords", fixture.dir->read("Passwords") + "0123\n");
        // The record is sealed with a key derived from unrelated inputs. appendRecord() gives a
        // false value on success, hence the negation.
        if (fault == UnlockFault::OtherKey)
            QVERIFY(!vault::appendRecord(fixture.dir->directory(), *vault::encodeRecord(vault::deriveKey("x", "y"), "salt", "a", "b", "c")));
        // The Cyrillic text fills Saved_Sh_err_ASCII first. In the "damaged record" row, for
        // example, "shown" is empty, so the test passes only if the second attempt has cleared
        // that message.
        QPointer<ui::Window> dialog = unlockWith(QString::fromUtf8("ключ")); // an earlier message must go
        QVERIFY(dialog);
        // Done this late because a directory found when the button is pressed gives an error
        // window at once, as the "directory" row of storeStatesOnView() shows, and there would be
        // no dialog to type into.
        if (fault == UnlockFault::StoreDirectory) { // made a directory while the dialog is open
            std::filesystem::remove(fixture.dir->file("Passwords"));
            std::filesystem::create_directories(fixture.dir->file("Passwords") / "inside");
        }
        // Whatever the first attempt left in the field must not run together with the new text; in
        // the "empty password" row the field has to be truly empty.
        gui::child<QLineEdit>(dialog, "Show_pass_in")->clear();
        QVERIFY(gui::type(dialog, "Show_pass_in", typed));
        QVERIFY(gui::click(dialog, "Show"));
        QCOMPARE(gui::shownSlots(dialog), shown);
        QCOMPARE(gui::failureReports(), reported);
        QVERIFY(dialog->isVisible());
        QCOMPARE(gui::windows(listTitle).size(), 0);
        QCOMPARE(gui::overflows(dialog), QStringList());
    }

    // Only a store that is there and empty, or not there at all, has no entries; one
    // that cannot be read is reported as such, without waiting on a FIFO.
    void storeStatesOnView_data()
    {
        QTest::addColumn<StoreKind>("store");
        QTest::addColumn<QString>("title");
        // An empty reason means that no read failure is expected. It tells "no entries" from
        // "cannot be read", as both windows have the same title; an empty title stands for the
        // unlock dialog.
        QTest::addColumn<QString>("reason");
        const QString failure = QString::fromUtf8("Ошибка");
        QTest::newRow("missing") << StoreKind::Missing << failure << QString();
        QTest::newRow("empty") << StoreKind::Empty << failure << QString();
        QTest::newRow("with content") << StoreKind::Content << QString() << QString();
        QTest::newRow("FIFO") << StoreKind::Fifo << failure << QString::fromUtf8("это не обычный файл.");
        QTest::newRow("directory") << StoreKind::Directory << failure << QString::fromUtf8("это не обычный файл.");
        QTest::newRow("dangling link") << StoreKind::DanglingLink << failure
                                       << QString::fromUtf8("ссылка указывает на несуществующий файл.");
    }

    void storeStatesOnView()
    {
        QFETCH(StoreKind, store);
        QFETCH(QString, title);
        QFETCH(QString, reason);
        // Whatever the fixture made goes first, so each case builds on a free path; for Missing
        // this removal is all there is to do.
        std::filesystem::remove(fixture.dir->file("Passwords"));
        switch (store) {
        case StoreKind::Missing: break;
        case StoreKind::Empty: fixture.dir->write("Passwords", ""); break;
        case StoreKind::Content: save("mail", "me", "pw"); break;
        // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the
        // test here rather than fail it.
        case StoreKind::Fifo: QCOMPARE(::mkfifo(fixture.dir->file("Passwords").c_str(), 0600), 0); break;
        case StoreKind::Directory: std::filesystem::create_directories(fixture.dir->file("Passwords")); break;
        // The target "gone" is never created. The last check of the test makes sure that viewing
        // did not create it through the link.
        case StoreKind::DanglingLink: std::filesystem::create_symlink(fixture.dir->file("gone"), fixture.dir->file("Passwords")); break;
        }
        ui::Window* opened = gui::clickForWindow(fixture.main, "Sh_Pass");
        QVERIFY(opened);
        QCOMPARE(opened->windowTitle(), title);
        const auto& texts = opened->canvas()->items();
        if (reason.isEmpty()) {
            const QString expected = title.isEmpty() ? QString::fromUtf8("Введите мастер-пароль:")
                                                     : QString::fromUtf8("У вас нет сохраненных паролей!");
            QCOMPARE(texts.front()->text, expected);
        } else {
            QCOMPARE(texts[0]->text, QString::fromUtf8("Не удалось прочитать файл «Passwords»:"));
            QCOMPARE(texts[1]->text, reason);
        }
        QVERIFY(!std::filesystem::exists(fixture.dir->file("gone")));
    }

    // The program keeps to the directory it started in, under whatever name.
    void renamedDirectoryKeepsWorking()
    {
        save("mail", "me", "pw");
        // The suffix is added to the whole path as a string, giving a sibling directory, so the
        // rename stays within one parent.
        const std::filesystem::path moved = fixture.dir->path().string() + "-moved";
        std::filesystem::rename(fixture.dir->path(), moved);
        ui::Window* add = gui::clickForWindow(fixture.main, "Add_Pass");
        // Results are kept in variables while the directory is moved. A QVERIFY here would return
        // early and leave it under the other name, where the fixture would not find it.
        const bool filled = gui::fill(add, {{"service", "bank"}, {"login", "you"}, {"password", "pw2"}});
        ui::Window* saveDialog = gui::clickForWindow(add, "Pass_Save");
        const bool saved = filled && gui::type(saveDialog, "Confirm", QString::fromStdString(master))
            && gui::clickForWindow(saveDialog, "Save") != nullptr;
        ui::Window* list = openList();
        // Moved back before the first check, so that any failure below leaves the fixture's
        // directory in its place.
        std::filesystem::rename(moved, fixture.dir->path());
        QVERIFY(saved);
        QVERIFY(list);
        auto* services = gui::child<QComboBox>(list, "com");
        // The record saved before the move and the one added during it must both be there: a save
        // to the old path would have left a count of 1.
        QCOMPARE(services->count(), 2);
        QCOMPARE(services->itemText(1), QString("bank"));
        QCOMPARE(labelText(MainWindowFixture::showEntry(list, 1), "Password2"), QString("pw2"));
    }

    // A login or password is copied whole, as plain text marked secret for
    // clipboard managers, never published by a mouse selection, and taken back
    // after 30 seconds unless something else has been copied meanwhile.
    void copyingAnEntry()
    {
        save("mail", "me@example.org", "s3cret pass");
        ui::Window* entry = MainWindowFixture::showEntry(openList(), 0);
        QVERIFY(entry);
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        // Text that cannot be selected by mouse cannot reach the selection clipboard that way,
        // which is checked again after the copy.
        for (const char* name : {"Login2", "Password2"})
            QCOMPARE(gui::child<QLabel>(entry, name)->textInteractionFlags(), Qt::NoTextInteraction);

        // The whole double-click (press, release, press, release) through the window
        // system: the notice stays after the last release, which hides the tips shown before it.
        QLabel* password = gui::child<QLabel>(entry, "Password2");
        // Sent to the native window, not the label, so the position has to be mapped into the
        // window's coordinates.
        QTest::mouseDClick(entry->windowHandle(), Qt::LeftButton, {}, password->mapTo(entry, password->rect().center()));
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), ui::SecretText::copiedNotice());
        // Gives the event loop time for a delayed hiding of the tip, which an immediate check
        // would miss.
        QTest::qWait(200);
        QVERIFY(QToolTip::isVisible());
        QToolTip::hideText();
        // The clipboard owns this object and a later copy replaces it, so it is examined before
        // the login is copied below.
        const QMimeData* copied = clipboard->mimeData();
        QVERIFY(copied);
        // The full list is compared, so an additional format, such as rich text, would fail.
        QCOMPARE(copied->formats(), (QStringList{"text/plain", "x-kde-passwordManagerHint"}));
        QCOMPARE(copied->text(), QString("s3cret pass"));
        QCOMPARE(copied->data("x-kde-passwordManagerHint"), QByteArray("secret"));
        const QMimeData* selection = clipboard->mimeData(QClipboard::Selection);
        // A null pointer is accepted for platforms that have no selection clipboard.
        QVERIFY(!selection || !selection->hasText());
        QTimer* clearing = ui::SecretClipboard::instance().clearTimer();
        QVERIFY(clearing->isActive());
        QCOMPARE(clearing->interval(), 30'000);

        // The context menu of the login, in Russian.
        QLabel* login = gui::child<QLabel>(entry, "Login2");
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), login->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(login, &menuEvent);
        auto* menu = login->findChild<QMenu*>();
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().front()->text(), QString::fromUtf8("Копировать"));
        menu->actions().front()->trigger();
        // Triggering the action directly does not close the menu as a click would, so it is closed
        // by hand.
        menu->close();
        QCOMPARE(clipboard->text(), QString("me@example.org"));

        // Closing the window wipes its texts, not what the clipboard holds.
        entry->close();
        gui::settle();
        QCOMPARE(clipboard->text(), QString("me@example.org"));

        clearing->setInterval(1); // the 30 seconds, shortened
        clearing->start();
        QTRY_COMPARE(clipboard->text(), QString());

        ui::SecretClipboard::instance().copy("copied secret");
        // The clipboard now holds text that is not the program's own while the clearing timer is
        // still due; when it fires it must leave that text alone.
        clipboard->setText("copied by the user later");
        clearing->setInterval(1);
        clearing->start();
        // Waits for the timer, not the text: the expected text is already in the clipboard, so
        // comparing it at once would pass before the timer had fired.
        QTRY_VERIFY(!clearing->isActive());
        QCOMPARE(clipboard->text(), QString("copied by the user later"));
        // The timer belongs to a shared object that outlives this test; left at 1 ms, it could
        // wipe later copies almost at once.
        clearing->setInterval(30'000);
    }

    void toggleShowsTheTypedPassword()
    {
        save("mail", "me", "pw");
        ui::Window* dialog = gui::clickForWindow(fixture.main, "Sh_Pass");
        QVERIFY(gui::type(dialog, "Show_pass_in", "abc"));
        QVERIFY(gui::click(dialog, "Pass_Conf"));
        // displayText() gives what is drawn, not what is stored: "abc" while revealed, and three
        // mask characters after the second press.
        QCOMPARE(gui::child<QLineEdit>(dialog, "Show_pass_in")->displayText(), QString("abc"));
        QVERIFY(gui::click(dialog, "Pass_Conf"));
        QCOMPARE(gui::child<QLineEdit>(dialog, "Show_pass_in")->displayText(), QString("***"));
    }

    void singlePieceShowsOnlyTheLoginCaption()
    {
        // A record whose salt piece was changed opens as a single piece.
        const vault::MasterCheck check = vault::checkMaster(fixture.dir->directory(), master);
        // The record is opened to plain text, the first of the forty "a" becomes "b", and the text
        // is sealed again. The leading salt then differs from the one inside the separators, so
        // the text is not split and the title runs on past "svc" into "||".
        std::string text = recordText(*vault::encodeRecord(check.key.value(), std::string(40, 'a'), "svc", "login", "pw"));
        text[0] = 'b';
        fixture.dir->write("Passwords", entryRecord(text) + "\n");
        ui::Window* list = openList();
        QVERIFY(list);
        ui::Window* entry = MainWindowFixture::showEntry(list, 0);
        QVERIFY(entry);
        QVERIFY(entry->windowTitle().startsWith("svc||"));
        QCOMPARE(labelText(entry, "Login1"), QString::fromUtf8("Логин:"));
        // There is no second piece to show, so the value label is missing altogether, not present
        // and empty.
        QCOMPARE(labelText(entry, "Login2"), QString("<none>"));
        QCOMPARE(labelText(entry, "Password1"), QString("<none>"));
    }

    void extraPiecesAreNotShown()
    {
        // Built from the same salt as the record, so that inside the password it reads as a real
        // separator. "pw", separator, "more" then opens as two pieces, the password being "pw" and
        // the fourth piece left out.
        const std::string separator = "||" + std::string(40, 'a') + "||";
        const vault::MasterCheck check = vault::checkMaster(fixture.dir->directory(), master);
        const auto record = vault::encodeRecord(check.key.value(), std::string(40, 'a'), "svc", "login", "pw" + separator + "more");
        fixture.dir->write("Passwords", *record + "\n");
        ui::Window* list = openList();
        QVERIFY(list);
        ui::Window* entry = MainWindowFixture::showEntry(list, 0);
        QVERIFY(entry);
        QCOMPARE(entry->windowTitle(), QString("svc"));
        QCOMPARE(labelText(entry, "Login2"), QString("login"));
        QCOMPARE(labelText(entry, "Password2"), QString("pw"));
    }

    void closingTheMainWindowClosesOnlyItsDialogs()
    {
        save("mail", "me", "pw");
        ui::Window* list = openList();
        ui::Window* entry = MainWindowFixture::showEntry(list, 0);
        ui::Window* add = gui::clickForWindow(fixture.main, "Add_Pass");
        const QPointer<ui::Window> unlock = gui::clickForWindow(fixture.main, "Sh_Pass");
        // Emptying the store between two presses of the same button makes the second one open the
        // "no entries" window instead of another unlock dialog.
        fixture.dir->write("Passwords", "");
        const QPointer<ui::Window> noEntries = gui::clickForWindow(fixture.main, "Sh_Pass");
        QVERIFY(unlock && noEntries);
        fixture.main->close();
        // The pointers turn null on destruction, so hiding the dialogs would not be enough. The
        // check is repeated for a while because the deletion may wait for the event loop.
        QTRY_VERIFY(!unlock && !noEntries);
        QVERIFY(list->isVisible() && entry->isVisible() && add->isVisible());
    }
};

// Creates the QApplication that widgets need and runs the private slots. The moc output is
// included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestViewing)
#include "test_viewing.moc"
