// The program as a native Wayland client (run under a headless weston by
// under_weston.sh). There Qt draws its own title bars, with a maximize button on
// every window: maximizing any window must leave the program running and the
// window as it was laid out.

#include "app/gate.h"
#include "support/gui_test.h"
#include "support/temp_dir.h"
#include "support/test_text.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

class TestWayland : public QObject {
    Q_OBJECT

    // Maximizes a window of fixed size as its title-bar button would: that does
    // nothing, and the window keeps its laid-out size.
    static bool survivesMaximize(ui::Window* window, QSize expected)
    {
        if (!window || !QTest::qWaitForWindowExposed(window))
            return false;
        window->windowHandle()->showMaximized();
        QTest::qWait(200); // for the compositor's answer, which used to end the program
        return QTest::qWaitFor([&] { return !(window->windowState() & Qt::WindowMaximized) && window->size() == expected; });
    }

private slots:
    void initTestCase()
    {
        gui::initialise();
        QCOMPARE(QGuiApplication::platformName(), QString("wayland"));
    }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    void everyWindowSurvivesMaximizing()
    {
        TempDir dir;
        app::runStartUp(dir.directory());
        ui::Window* disclaimer = gui::window(u("Пользовательское соглашение"));
        QVERIFY(disclaimer);
        QCOMPARE(disclaimer->windowHandle()->title(), u("Пользовательское соглашение"));
        QVERIFY(survivesMaximize(disclaimer, {380, 425}));
        QVERIFY(gui::click(disclaimer, "Yes"));

        ui::Window* registration = gui::window(u("Регистрация"));
        QVERIFY(survivesMaximize(registration, {600, 500}));
        // Weston's headless back-end has no keyboard, and Qt's Wayland key handling
        // needs one: the fields are filled directly, as a paste would.
        QVERIFY(driver::setFields(registration, {{"username", "me"}, {"password1", "Str0ng!pass"}, {"password2", "Str0ng!pass"}}));
        ui::Window* done = gui::clickForWindow(registration, "clc");
        QVERIFY(survivesMaximize(done, {400, 200}));
        QVERIFY(gui::click(done, "exit_but"));

        ui::Window* main = gui::window(u("Менеджер паролей"));
        QVERIFY(survivesMaximize(main, {300, 220}));
        ui::Window* add = gui::clickForWindow(main, "Add_Pass");
        QVERIFY(survivesMaximize(add, {500, 450}));
        QVERIFY(driver::setFields(add, {{"service", "mail"}, {"login", "me"}, {"password", "pw"}}));
        ui::Window* saveDialog = gui::clickForWindow(add, "Pass_Save");
        QVERIFY(survivesMaximize(saveDialog, {330, 240}));
        QVERIFY(driver::setFields(saveDialog, {{"Confirm", "Str0ng!pass"}}));
        QVERIFY(gui::clickForWindow(saveDialog, "Save"));

        ui::Window* unlock = gui::clickForWindow(main, "Sh_Pass");
        QVERIFY(survivesMaximize(unlock, {330, 240}));
        QVERIFY(driver::setFields(unlock, {{"Show_pass_in", "Str0ng!pass"}}));
        ui::Window* list = gui::clickForWindow(unlock, "Show");
        QVERIFY(survivesMaximize(list, {400, 260}));
        gui::child<QComboBox>(list, "com")->setCurrentIndex(0);
        ui::Window* entry = gui::clickForWindow(list, "Show_I");
        QVERIFY(entry && QTest::qWaitForWindowExposed(entry));
        // The width-only entry window maximizes like any resizable window, and comes back.
        entry->windowHandle()->showMaximized();
        QTRY_VERIFY(entry->windowState() & Qt::WindowMaximized);
        QTRY_COMPARE(entry->frameGeometry().width(), entry->screen()->availableGeometry().width());
        entry->windowHandle()->showNormal();
        QTRY_COMPARE(entry->size(), QSize(300, 130));

        // Dialogs still close with the main window.
        const QPointer<ui::Window> second = gui::clickForWindow(main, "Sh_Pass");
        QVERIFY(second);
        main->close();
        QTRY_VERIFY(!second);
        QVERIFY(list->isVisible() && entry->isVisible());
    }
};

QTEST_MAIN(TestWayland)
#include "test_wayland.moc"
