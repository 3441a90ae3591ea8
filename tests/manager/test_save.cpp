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

const QString master = "Master#1";
const QString savedText = QString::fromUtf8("Пароль успешно сохранен!");


} // namespace

class TestSave : public QObject, MainWindowFixture {
    Q_OBJECT

    // An add-entry window with valid fields, and the save dialog it opened (null if none).
    std::pair<ui::Window*, ui::Window*> confirmEntry(const QString& service, const QString& login,
                                                     const QString& password)
    {
        ui::Window* add = gui::clickForWindow(main, "Add_Pass");
        if (!gui::fill(add, {{"service", service}, {"login", login}, {"password", password}}))
            return {add, nullptr};
        return {add, gui::clickForWindow(add, "Pass_Save")};
    }

    ui::Window* saveWith(ui::Window* dialog, const QString& typed)
    {
        auto* field = gui::child<QLineEdit>(dialog, "Confirm");
        if (!field)
            return nullptr;
        field->clear();
        return gui::type(dialog, "Confirm", typed) ? gui::clickForWindow(dialog, "Save") : nullptr;
    }

    QList<QStringList> storedEntries()
    {
        const vault::MasterCheck check = vault::checkMaster(dir->directory(), master.toStdString());
        const vault::StoreRead read = vault::readRecords(dir->directory(), check.key);
        QList<QStringList> entries;
        for (const auto& entry : read.entries)
            entries << pieceStrings(entry);
        return entries;
    }

private slots:
    void initTestCase() { gui::initialise(); }
    void init() { QVERIFY(open(master.toStdString())); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    void wrongPasswordsSaveNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("wrong") << "Master#2" << QStringList{"Master_err"};
        QTest::newRow("other case") << "master#1" << QStringList{"Master_err"};
        QTest::newRow("empty") << "" << QStringList{"Master_err"};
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
        QCOMPARE(gui::shownSlots(dialog), shown);
        QCOMPARE(dir->read("Passwords"), std::string());
        QVERIFY(dialog->isVisible() && add->isVisible());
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
        QVERIFY(!dialogWindow || !dialogWindow->isVisible());
        QVERIFY(!addWindow || !addWindow->isVisible());
        QVERIFY(main->isVisible());
        QCOMPARE(storedEntries(), QList<QStringList>({{"mail", "me@example.org", "secret"}}));
        const std::string store = dir->read("Passwords");
        QCOMPARE(std::count(store.begin(), store.end(), '\n'), 1);
        QCOMPARE(store.back(), '\n');
    }

    void twoWindowsSaveTwoDifferentLines()
    {
        auto [firstAdd, firstDialog] = confirmEntry("mail", "same", "same");
        auto [secondAdd, secondDialog] = confirmEntry("mail", "same", "same");
        QVERIFY(saveWith(secondDialog, master));
        QVERIFY(saveWith(firstDialog, master));
        QCOMPARE(storedEntries().size(), 2);
        const std::string store = dir->read("Passwords");
        const std::size_t lf = store.find('\n');
        QVERIFY(store.substr(0, lf) != store.substr(lf + 1, store.size() - lf - 2));
        QCOMPARE(gui::windows(QString()).size(), 2); // two notices
    }

    void failuresAreShownAndSaveNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("key file missing") << "no key" << QStringList{"Master_err_Key"};
        QTest::newRow("add-entry window closed") << "window closed" << QStringList{"Master_err_Closed"};
        QTest::newRow("field made non-ASCII") << "non-ASCII field" << QStringList{"Master_err_Fields"};
        QTest::newRow("store cannot be written") << "store unwritable" << QStringList{"Master_err_Write"};
        QTest::newRow("store is a FIFO") << "store FIFO" << QStringList{"Master_err_Write"};
        QTest::newRow("key file is a FIFO") << "key FIFO" << QStringList{"Master_err_Key"};
        // Longer than any record the store reader accepts, whatever salt is drawn.
        QTest::newRow("entry too long") << "too long" << QStringList{"Master_err_Size"};
    }

    void failuresAreShownAndSaveNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, shown);
        auto [add, dialog] = confirmEntry("mail", "me", "secret");
        dir->write("Passwords", "earlier record\n");
        if (fault == "no key")
            std::filesystem::remove(dir->file("Key"));
        if (fault == "window closed")
            add->close();
        if (fault == "non-ASCII field")
            QVERIFY(gui::type(add, "password", QString::fromUtf8("ж")));
        if (fault == "store unwritable") {
            std::filesystem::remove(dir->file("Passwords"));
            std::filesystem::create_directories(dir->file("Passwords") / "inside");
        }
        if (fault.endsWith("FIFO")) {
            const auto file = dir->file(fault.startsWith("key") ? "Key" : "Passwords");
            std::filesystem::remove(file);
            QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
        }
        if (fault == "too long")
            gui::child<QLineEdit>(add, "password")->setText(QString(int(vault::maxRecordSize / 16 * 3), 'p'));
        gui::settle();
        QVERIFY(!saveWith(dialog, master)); // no notice
        QCOMPARE(gui::shownSlots(dialog), shown);
        QVERIFY(dialog->isVisible());
        if (!fault.startsWith("store"))
            QCOMPARE(dir->read("Passwords"), std::string("earlier record\n"));
        QCOMPARE(gui::overflows(dialog), QStringList());
    }

    void closingTheMainWindowClosesOnlyItsDialogs()
    {
        auto [add, dialog] = confirmEntry("mail", "me", "secret");
        const QPointer<ui::Window> dialogWindow(dialog);
        main->close();
        gui::settle();
        QVERIFY(!dialogWindow);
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
        QCOMPARE(gui::child<QLineEdit>(dialog, "Confirm")->displayText(), QString("***"));
        QVERIFY(gui::click(dialog, "Pass_Conf_1C"));
        QCOMPARE(gui::child<QLineEdit>(dialog, "Confirm")->displayText(), QString("abc"));
        QCOMPARE(gui::overflows(dialog), QStringList());
    }
};

QTEST_MAIN(TestSave)
#include "test_save.moc"
