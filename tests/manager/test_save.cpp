/*
 * Drives the add-entry window and its save dialog with real widgets, then judges a save by what
 * the Passwords file holds. confirmEntry() fills an entry and opens the dialog, saveWith() types
 * the master password there and returns the window that follows, and storedEntries() decrypts the
 * store to compare it with what was typed. The fixture is the state the tests share; init() opens
 * it and cleanup() closes the windows around each test. The failure table damages a file, a window
 * or a field after the dialog has opened, so the refusal has to come from the save itself.
 */
#include "manager/main_window.h"
#include "support/gui_test.h"
#include "support/main_window_fixture.h"
#include "support/record_text.h"
#include "support/temp_dir.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <QTest>

#include <sys/stat.h>

#include <memory>

namespace {

// Kept as a QString because it is typed into fields; the vault calls take it through
// toStdString().
const QString master = "Master#1";
const QString savedText = QString::fromUtf8("Пароль успешно сохранен!");

enum class SaveFault { NoKey, WindowClosed, FieldNotAscii, StoreDirectory, StoreFifo, KeyFifo, TooLong };

} // namespace

// Lets QVariant carry the enum, which addColumn and QFETCH need. The macro specialises a Qt
// template, so it stands outside the anonymous namespace and ahead of its first use.
Q_DECLARE_METATYPE(SaveFault)

class TestSave : public QObject {
    Q_OBJECT
    MainWindowFixture fixture;


    // An add-entry window with valid fields, and the save dialog it opened (null if none).
    std::pair<ui::Window*, ui::Window*> confirmEntry(const QString& service, const QString& login,
                                                     const QString& password)
    {
        ui::Window* add = gui::clickForWindow(fixture.main, "Add_Pass");
        if (!gui::fill(add, {{"service", service}, {"login", login}, {"password", password}}))
            return {add, nullptr};
        return {add, gui::clickForWindow(add, "Pass_Save")};
    }

    // Null means that the password was refused or the field could not be typed into; otherwise the
    // result is the notice of a successful save.
    ui::Window* saveWith(ui::Window* dialog, const QString& typed)
    {
        auto* field = gui::child<QLineEdit>(dialog, "Confirm");
        if (!field)
            return nullptr;
        // Typing adds to the text already there, so a second attempt in the same dialog would
        // otherwise join the first.
        field->clear();
        return gui::type(dialog, "Confirm", typed) ? gui::clickForWindow(dialog, "Save") : nullptr;
    }

    // The key comes from the Key file each time. If the master password did not match, key.value()
    // would throw and fail the test at once.
    QList<QStringList> storedEntries()
    {
        const vault::MasterCheck check = vault::checkMaster(fixture.dir->directory(), master.toStdString());
        const vault::StoreRead read = vault::readRecords(fixture.dir->directory(), check.key.value());
        QList<QStringList> entries;
        for (const auto& entry : read.entries)
            entries << pieceStrings(entry);
        return entries;
    }

private slots:
    void initTestCase() { gui::initialise(); }
    void init() { QVERIFY(fixture.open(master.toStdString())); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    void wrongPasswordsSaveNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("wrong") << "Master#2" << QStringList{"Master_err"};
        QTest::newRow("other case") << "master#1" << QStringList{"Master_err"};
        QTest::newRow("empty") << "" << QStringList{"Master_err"};
        // The space is not stripped: "Master #1" must not be taken for "Master#1".
        QTest::newRow("with a space") << "Master #1" << QStringList{"Master_err"};
        QTest::newRow("Cyrillic") << QString::fromUtf8("Мастер#1") << QStringList{"Master_err_ASCII"};
    }

    void wrongPasswordsSaveNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        auto [add, dialog] = confirmEntry("mail", "me", "secret");
        QVERIFY(dialog);
        QVERIFY(!saveWith(dialog, QString::fromUtf8("ключ"))); // an earlier message must go
        QVERIFY(!saveWith(dialog, typed));
        // The first attempt, being Cyrillic, raised Master_err_ASCII. For "Master#2" the exact
        // list {Master_err} therefore also proves that the older slot was emptied.
        QCOMPARE(gui::shownSlots(dialog), shown);
        QCOMPARE(fixture.dir->read("Passwords"), std::string());
        QVERIFY(dialog->isVisible() && add->isVisible());
        // The refused text stays in the field for the user to correct.
        QCOMPARE(gui::fieldText(dialog, "Confirm"), typed);
    }

    void correctPasswordSavesTheFieldsAsTheyStandNow()
    {
        auto [add, dialog] = confirmEntry("mail", "me", "secret");
        QVERIFY(gui::type(add, "login", "@example.org")); // edited after the dialog opened
        const QPointer<ui::Window> addWindow(add), dialogWindow(dialog);
        ui::Window* notice = saveWith(dialog, master);
        QVERIFY(notice);
        QCOMPARE(notice->size(), QSize(320, 100));
        QCOMPARE(notice->canvas()->items().front()->text, savedText);
        QCOMPARE(gui::overflows(notice), QStringList());
        // A closed window may be hidden at once and deleted later, so either state counts as
        // closed.
        QVERIFY(!dialogWindow || !dialogWindow->isVisible());
        QVERIFY(!addWindow || !addWindow->isVisible());
        QVERIFY(fixture.main->isVisible());
        QCOMPARE(storedEntries(), QList<QStringList>({{"mail", "me@example.org", "secret"}}));
        const std::string store = fixture.dir->read("Passwords");
        // One line feed, and it is the last byte: the store holds one complete line, and a later
        // record starts on a line of its own.
        QCOMPARE(std::count(store.begin(), store.end(), '\n'), 1);
        QCOMPARE(store.back(), '\n');
    }

    // The two entries are equal in all three fields and are saved in the reverse order of opening,
    // so neither window may depend on the other. Their encrypted lines must still differ.
    void twoWindowsSaveTwoDifferentLines()
    {
        auto [firstAdd, firstDialog] = confirmEntry("mail", "same", "same");
        auto [secondAdd, secondDialog] = confirmEntry("mail", "same", "same");
        QVERIFY(saveWith(secondDialog, master));
        QVERIFY(saveWith(firstDialog, master));
        QCOMPARE(storedEntries().size(), 2);
        const std::string store = fixture.dir->read("Passwords");
        const std::size_t lf = store.find('\n');
        // The second part leaves out the final line feed: for "AAA\nBBB\n" the size is 8 and lf is
        // 3, so it takes 3 characters. With the line feed kept, two equal records would compare as
        // different and the check would prove nothing.
        QVERIFY(store.substr(0, lf) != store.substr(lf + 1, store.size() - lf - 2));
        QCOMPARE(gui::windows(QString()).size(), 2); // two notices
    }

    void failuresAreShownAndSaveNothing_data()
    {
        QTest::addColumn<SaveFault>("fault");
        // Messages inside the dialog go to "shown", the lines of a separate failure window to
        // "reported". A row fills one of the two and leaves the other empty.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("reported");
        const QString readKey = QString::fromUtf8("Не удалось прочитать файл «Key»:");
        const QString writeStore = QString::fromUtf8("Не удалось записать файл «Passwords»:");
        const QString notAFile = QString::fromUtf8("это не обычный файл.");
        QTest::newRow("key file missing") << SaveFault::NoKey << QStringList() << QStringList{readKey, QString::fromUtf8("файл не найден.")};
        QTest::newRow("add-entry window closed") << SaveFault::WindowClosed << QStringList{"Master_err_Closed"} << QStringList();
        QTest::newRow("field made non-ASCII") << SaveFault::FieldNotAscii << QStringList{"Master_err_Fields"} << QStringList();
        QTest::newRow("store is a directory") << SaveFault::StoreDirectory << QStringList() << QStringList{writeStore, notAFile};
        QTest::newRow("store is a FIFO") << SaveFault::StoreFifo << QStringList() << QStringList{writeStore, notAFile};
        QTest::newRow("key file is a FIFO") << SaveFault::KeyFifo << QStringList() << QStringList{readKey, notAFile};
        // Longer than any record the store reader accepts, whatever salt is drawn.
        QTest::newRow("entry too long") << SaveFault::TooLong << QStringList{"Master_err_Size"} << QStringList();
    }

    void failuresAreShownAndSaveNothing()
    {
        QFETCH(SaveFault, fault);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, reported);
        auto [add, dialog] = confirmEntry("mail", "me", "secret");
        QVERIFY(dialog);
        // Plain text, not a real record: the test needs bytes that a failed save must leave alone.
        fixture.dir->write("Passwords", "earlier record\n");
        switch (fault) {
        case SaveFault::NoKey: std::filesystem::remove(fixture.dir->file("Key")); break;
        case SaveFault::WindowClosed: add->close(); break;
        case SaveFault::FieldNotAscii: QVERIFY(gui::type(add, "password", QString::fromUtf8("ж"))); break;
        case SaveFault::StoreDirectory:
            std::filesystem::remove(fixture.dir->file("Passwords"));
            // The inner directory keeps "Passwords" from being empty, so a plain remove of it
            // would fail.
            std::filesystem::create_directories(fixture.dir->file("Passwords") / "inside");
            break;
        case SaveFault::StoreFifo:
        case SaveFault::KeyFifo: {
            const auto file = fixture.dir->file(fault == SaveFault::KeyFifo ? "Key" : "Passwords");
            // mkfifo fails if the name is taken, so the regular file goes first. Opening a FIFO
            // for reading waits for a writer, so a save that opened it in the ordinary way would
            // hang here.
            std::filesystem::remove(file);
            QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
            break;
        }
        case SaveFault::TooLong:
            gui::child<QLineEdit>(add, "password")->setText(QString(int(vault::maxRecordSize / 16 * 3), 'p'));
            break;
        }
        gui::settle();
        // Counted after the fault has settled, because closing the add-entry window lowers the
        // number.
        const int windowsBefore = int(gui::openWindows().size());
        QVERIFY(gui::type(dialog, "Confirm", master));
        QVERIFY(gui::click(dialog, "Save"));
        QCOMPARE(int(gui::openWindows().size()), windowsBefore + (reported.isEmpty() ? 0 : 1)); // no notice
        QCOMPARE(gui::shownSlots(dialog), shown);
        QCOMPARE(gui::failureReports(), reported);
        QVERIFY(dialog->isVisible());
        // In the two excluded cases Passwords is no longer a regular file, so there is no text to
        // compare.
        if (fault != SaveFault::StoreDirectory && fault != SaveFault::StoreFifo)
            QCOMPARE(fixture.dir->read("Passwords"), std::string("earlier record\n"));
        QCOMPARE(gui::overflows(dialog), QStringList());
    }

    void closingTheMainWindowClosesOnlyItsDialogs()
    {
        auto [add, dialog] = confirmEntry("mail", "me", "secret");
        const QPointer<ui::Window> dialogWindow(dialog);
        fixture.main->close();
        // The dialog goes with the main window, while the add-entry window has to outlive it.
        QTRY_VERIFY(!dialogWindow);
        QVERIFY(add->isVisible());
        // With no main window left, a new dialog stands alone and still saves.
        ui::Window* orphan = gui::clickForWindow(add, "Pass_Save");
        QVERIFY(orphan);
        QVERIFY(saveWith(orphan, master));
        QCOMPARE(storedEntries().size(), 1);
    }

    void toggleShowsTheTypedPassword()
    {
        auto [add, dialog] = confirmEntry("mail", "me", "secret");
        QVERIFY(gui::type(dialog, "Confirm", "abc"));
        // displayText() gives what is drawn, so it tells masked from plain; text() would be "abc"
        // both times.
        QCOMPARE(gui::child<QLineEdit>(dialog, "Confirm")->displayText(), QString("***"));
        QVERIFY(gui::click(dialog, "Pass_Conf_1C"));
        QCOMPARE(gui::child<QLineEdit>(dialog, "Confirm")->displayText(), QString("abc"));
        QCOMPARE(gui::overflows(dialog), QStringList());
    }
};

QTEST_MAIN(TestSave)
#include "test_save.moc"
