/*
 * Fills the add-entry window's fields, presses its save button and checks which message slots
 * show, or that a dialog opens instead. init() opens the main window before every test and data
 * row, and each test opens its own add-entry windows from it with "Add_Pass"; cleanup() closes
 * them all again. rules_data() gives the texts and the slots they must bring up, and rules() types
 * them into a window that already shows messages from an earlier press. The other two tests check
 * that windows opened together keep their fields and messages apart, and how the window looks.
 */
#include "manager/main_window.h"
#include "support/gui_test.h"
#include "support/main_window_fixture.h"
#include "support/temp_dir.h"

#include <QTest>

#include <memory>

class TestAddEntry : public QObject {
    Q_OBJECT
    MainWindowFixture fixture;



private slots:
    void initTestCase() { gui::initialise(); }
    void init() { QVERIFY(fixture.open("Master#1")); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    void rules_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("shown"); // empty: the saveDialog dialog opens
        const QString cyr = QString::fromUtf8("пароль");
        QTest::newRow("all empty") << "" << "" << "" << QStringList{"Log_Pas_Space", "Sev_Space"};
        // A missing service has its own slot beside the one for login and password; those two
        // share Log_Pas_Space when both are missing.
        QTest::newRow("service and login empty") << "" << "" << "p" << QStringList{"Log_Space", "Sev_Space"};
        QTest::newRow("service and password empty") << "" << "l" << "" << QStringList{"Pas_Space", "Sev_Space"};
        QTest::newRow("login and password empty") << "mail" << "" << "" << QStringList{"Log_Pas_Space"};
        // An empty field is told before any wrong character: the Cyrillic login adds no Log here.
        QTest::newRow("service empty, Cyrillic login") << "" << cyr << "p" << QStringList{"Sev_Space"};
        QTest::newRow("login empty") << cyr << "" << "p" << QStringList{"Log_Space"};
        QTest::newRow("password empty") << "mail" << "l" << "" << QStringList{"Pas_Space"};
        QTest::newRow("all Cyrillic") << cyr << cyr << cyr << QStringList{"Log_Par1", "Log_Par2", "Ser1", "Ser2"};
        QTest::newRow("bad service, Cyrillic login") << "!!!" << cyr << "p" << QStringList{"Log", "Ser1", "Ser2"};
        QTest::newRow("bad service, Cyrillic password") << "   " << "l" << cyr << QStringList{"Par", "Ser1", "Ser2"};
        QTest::newRow("Cyrillic login and password") << "mail" << cyr << cyr << QStringList{"Log_Par1", "Log_Par2"};
        QTest::newRow("spaces-only service") << "   " << "l" << "p" << QStringList{"Ser1", "Ser2"};
        QTest::newRow("Cyrillic login") << "mail" << cyr << "p" << QStringList{"Log"};
        // + binds tighter than <<, so the password is the one text "pпароль": a Latin letter in
        // front does not make it pass.
        QTest::newRow("Cyrillic password") << "mail" << "l" << "p" + cyr << QStringList{"Par"};
        QTest::newRow("capitals-only service") << "GMAIL" << "l" << "p" << QStringList{};
        QTest::newRow("digits-only service") << "42" << "l" << "p" << QStringList{};
        // Spaces alone pass as a login, though not as a service.
        QTest::newRow("spaces-only login") << "mail" << "   " << "p w" << QStringList{};
        // Names holding characters outside ASCII could never be stored: refused here.
        QTest::newRow("Latin and Cyrillic service") << QString::fromUtf8("mailпочта") << "l" << "p" << QStringList{"Ser1", "Ser2"};
        // U+212A lowercases to the ASCII letter k, so a check made after folding case would let it
        // through.
        QTest::newRow("Kelvin sign service") << QString(QChar(0x212A)) << "l" << cyr << QStringList{"Par", "Ser1", "Ser2"};
        QTest::newRow("unpaired surrogate in the login") << "mail" << QString("l") + QChar(0xDC00) << "p" << QStringList{"Log"};
    }

    void rules()
    {
        QFETCH(QString, service);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QStringList, shown);
        ui::Window* add = gui::clickForWindow(fixture.main, "Add_Pass");
        QVERIFY(add);
        QCOMPARE(add->windowTitle(), QString::fromUtf8("Сохранение нового пароля"));
        QVERIFY(!gui::clickForWindow(add, "Pass_Save")); // an earlier fault whose messages must go
        QCOMPARE(gui::shownSlots(add), QStringList({"Log_Pas_Space", "Sev_Space"}));

        QVERIFY(gui::type(add, "service", service));
        QVERIFY(gui::type(add, "login", login));
        QVERIFY(gui::type(add, "password", password));
        ui::Window* dialog = gui::clickForWindow(add, "Pass_Save");
        QCOMPARE(gui::shownSlots(add), shown);
        // A dialog and messages exclude each other: one opens exactly when the row expects no
        // slot.
        QCOMPARE(dialog != nullptr, shown.isEmpty());
        if (dialog)
            QCOMPARE(dialog->size(), QSize(330, 240));
        QCOMPARE(gui::fieldText(add, "login"), login);
    }

    void eachWindowWorksOnItsOwnFields()
    {
        ui::Window* first = gui::clickForWindow(fixture.main, "Add_Pass");
        ui::Window* second = gui::clickForWindow(fixture.main, "Add_Pass");
        ui::Window* third = gui::clickForWindow(fixture.main, "Add_Pass");
        QVERIFY(first && second && third);
        QVERIFY(gui::type(first, "service", "mail"));
        QVERIFY(gui::click(first, "Pass_Save"));
        QVERIFY(gui::click(second, "Pass_Save"));
        // Checked after the second press: had it reached the first window's fields, Sev_Space
        // would show here too.
        QCOMPARE(gui::shownSlots(first), QStringList({"Log_Pas_Space"}));
        QCOMPARE(gui::shownSlots(second), QStringList({"Log_Pas_Space", "Sev_Space"}));
        QCOMPARE(gui::shownSlots(third), QStringList());
        QCOMPARE(gui::fieldText(third, "service"), QString());
    }

    void passwordFieldIsNotMaskedAndTextsFit()
    {
        ui::Window* add = gui::clickForWindow(fixture.main, "Add_Pass");
        QCOMPARE(gui::child<QLineEdit>(add, "password")->echoMode(), QLineEdit::Normal);
        QCOMPARE(add->size(), QSize(500, 450));
        QCOMPARE(gui::overflows(add), QStringList());
    }
};

QTEST_MAIN(TestAddEntry)
#include "test_add_entry.moc"
