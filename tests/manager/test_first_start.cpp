// A whole first start in a fresh directory, through the real windows.

#include "app/gate.h"
#include "support/gui_test.h"
#include "support/temp_dir.h"
#include "support/test_text.h"
#include "vault/key_file.h"
#include "vault/store.h"

#include <QTest>

// Takes the program from an empty directory to two stored and viewed entries by clicking and
// typing in its windows, and looks at the files on disk between the stages. Each stage works in
// the window that the one before it opened, which is why the whole run is a single slot: no stage
// can be moved or run alone. Qt Test calls cleanup() even after a failed check, so windows left by
// a run that stopped halfway are closed there.
class TestFirstStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gui::initialise(); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    void firstStartToTwoViewedEntries()
    {
        TempDir dir;
        // Kept as a starting value, because the check at the end looks for a rise of exactly one
        // and not for a fixed total.
        const int finished = gui::finishedCount();
        app::runStartUp(dir.directory());

        QVERIFY(gui::click(gui::window(u("Пользовательское соглашение")), "Yes"));
        QCOMPARE(dir.read("user_agreement").size(), std::size_t{795});
        ui::Window* registration = gui::window(u("Регистрация"));
        QVERIFY(registration);
        QCOMPARE(dir.read("Passwords"), std::string());
        // Accepting the agreement must not create the key yet; the last check of the test wants it
        // present.
        QVERIFY(!dir.exists("Key"));

        QVERIFY(gui::type(registration, "username", u("Пользователь")));
        QVERIFY(gui::type(registration, "password1", "Str0ng!pass"));
        QVERIFY(gui::type(registration, "password2", "Str0ng!pass"));
        ui::Window* done = gui::clickForWindow(registration, "clc");
        QVERIFY(done);
        // Asks the vault and not a window, so the typed password is proved against what
        // registration left in the directory.
        QCOMPARE(vault::checkMaster(dir.directory(), "Str0ng!pass").outcome, vault::MasterCheck::Outcome::Match);

        QVERIFY(gui::click(done, "exit_but"));
        ui::Window* main = gui::window(u("Менеджер паролей"));
        QVERIFY(main);
        QCOMPARE(gui::openWindows().size(), 1);

        // The bars in "x|y||z", single and double, must come back unchanged when the entry is
        // viewed.
        const QList<QStringList> entries{{"mail", "me@example.org", "pass one"}, {"Bank24", "client 7", "x|y||z"}};
        for (const QStringList& entry : entries) {
            ui::Window* add = gui::clickForWindow(main, "Add_Pass");
            QVERIFY(gui::type(add, "service", entry[0]));
            QVERIFY(gui::type(add, "login", entry[1]));
            QVERIFY(gui::type(add, "password", entry[2]));
            ui::Window* saveDialog = gui::clickForWindow(add, "Pass_Save");
            QVERIFY(gui::type(saveDialog, "Confirm", "Str0ng!pass"));
            ui::Window* notice = gui::clickForWindow(saveDialog, "Save");
            QVERIFY(notice);
            notice->close();
        }
        const std::string store = dir.read("Passwords");
        // One line break per entry, the last one included: two saves give two.
        QCOMPARE(std::count(store.begin(), store.end(), '\n'), 2);

        ui::Window* unlock = gui::clickForWindow(main, "Sh_Pass");
        QVERIFY(gui::type(unlock, "Show_pass_in", "Str0ng!pass"));
        ui::Window* list = gui::clickForWindow(unlock, "Show");
        QVERIFY(list);
        auto* services = gui::child<QComboBox>(list, "com");
        QCOMPARE(services->count(), 2);
        // Position i in the box must be the entry saved i-th, so the order of saving is checked
        // too.
        for (int i = 0; i < 2; ++i) {
            services->setCurrentIndex(i);
            ui::Window* shown = gui::clickForWindow(list, "Show_I");
            QVERIFY(shown);
            QCOMPARE(shown->windowTitle(), entries[i][0]);
            QCOMPARE(gui::child<QLabel>(shown, "Login2")->text(), entries[i][1]);
            QCOMPARE(gui::child<QLabel>(shown, "Password2")->text(), entries[i][2]);
        }

        // The program ends once the last window closes, with every file in place.
        gui::closeAll();
        QCOMPARE(gui::finishedCount(), finished + 1);
        // Viewing and closing must leave the store byte for byte as it was after the second save.
        QCOMPARE(dir.read("Passwords"), store);
        QVERIFY(dir.exists("Key"));
    }
};

QTEST_MAIN(TestFirstStart)
#include "test_first_start.moc"
