#include "support/gui_test.h"
#include "ui/event_loop.h"
#include "ui/context_menu.h"
#include "ui/kit.h"
#include "ui/palette.h"
#include "ui/secret_clipboard.h"
#include "ui/secret_text.h"
#include "ui/window.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QFontInfo>
#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QWindow>
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

using ui::Window;

namespace {

// A window with one item of every kind the kit makes, drawn into an image.
QImage everyKindOfItem()
{
    Window* w = Window::application("every kind", {420, 330});
    w->text({210, 20}, "canvas text", ui::headerFont(12));
    w->line({10, 40}, {410, 40});
    const ui::Slot shown = w->slot("shown", {210, 55}, "shown slot", ui::textFont(9));
    shown.show();
    w->field("field", ui::topLeft(10, 70, 190, 30))->setText("text");
    w->maskedField("masked", ui::topLeft(220, 70, 190, 30))->setText("secret");
    w->button("primary", ui::ButtonStyle::Primary, "primary", ui::headerFont(10), ui::topLeft(10, 110, 120, 40), [] {});
    w->button("plain", ui::ButtonStyle::Plain, "plain", ui::headerFont(10), ui::topLeft(150, 110, 120, 40), [] {});
    w->button("link", ui::ButtonStyle::Link, "link", ui::textFont(10, ui::Underline), ui::topLeft(290, 110, 120, 40), [] {});
    w->showPasswordToggle("captioned", {80, 180}, QString::fromUtf8("Показать пароль"), {});
    w->showPasswordToggle("bare", {250, 180}, QString(), {})->setChecked(true);
    w->label("label", {10, 210}, "label", ui::textFont(11));
    w->dropDown("list", ui::topLeft(10, 250, 200, 30), {"a", "b"})->setCurrentIndex(0);
    w->open();
    const QImage image = w->grab().toImage();
    w->close();
    gui::settle();
    return image;
}

// The colours of a field's context menu and of a drop-down's list.
QStringList popupColours()
{
    Window* w = Window::application("menus", {300, 200});
    QLineEdit* field = w->field("field", ui::topLeft(10, 10, 200, 30));
    QComboBox* box = w->dropDown("list", ui::topLeft(10, 50, 200, 30), {"a"});
    w->open();
    const QMenu* menu = field->createStandardContextMenu(); // the field's child, gone with the window
    QStringList colours;
    for (const QPalette& palette : {menu->palette(), box->view()->palette()})
        for (const auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                QPalette::Highlight, QPalette::HighlightedText, QPalette::Button, QPalette::ButtonText})
            colours << palette.color(role).name();
    w->close();
    gui::settle();
    return colours;
}

} // namespace

class TestKit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { gui::initialise(); }
    void cleanup() { QVERIFY(gui::closeAllLeavingNothing()); }

    void shownSlotIsRedAndAboveSlotsSharingItsPoint()
    {
        Window* w = Window::application("kit", {300, 200});
        const ui::Slot first = w->slot("first", {150, 100}, "первое сообщение", ui::textFont(10));
        const ui::Slot second = w->slot("second", {150, 100}, "второе", ui::textFont(10));
        w->slot("third", {150, 100}, "третье сообщение длиннее", ui::textFont(10));
        w->open();
        QCOMPARE(gui::shownSlots(w), QStringList());
        first.show();
        QCOMPARE(gui::shownSlots(w), QStringList({"first"}));
        QCOMPARE(w->canvas()->items().back()->name, QString("first"));
        first.hide();
        second.show();
        QCOMPARE(gui::shownSlots(w), QStringList({"second"}));
        QCOMPARE(w->canvas()->find("first")->fill, ui::colour::white);
        ui::showSlots({first, second});
        w->hideSlots();
        QCOMPARE(gui::shownSlots(w), QStringList());
    }

    void maskedFieldShowsStarsUntilItsToggleIsChecked()
    {
        Window* w = Window::application("kit", {300, 200});
        QLineEdit* field = w->maskedField("secret", ui::topLeft(10, 10, 200, 30));
        QLineEdit* other = w->maskedField("other", ui::topLeft(10, 50, 200, 30));
        w->showPasswordToggle("show", {100, 120}, QString::fromUtf8("Показать пароль"), {field});
        w->open();
        QVERIFY(gui::type(w, "secret", QString::fromUtf8("ab c\xd0\xb4")));
        QVERIFY(gui::type(w, "other", "xy"));
        QCOMPARE(field->text(), QString::fromUtf8("ab c\xd0\xb4"));
        QCOMPARE(field->displayText(), QString("*****"));
        QVERIFY(gui::click(w, "show"));
        QCOMPARE(field->displayText(), field->text());
        QCOMPARE(other->displayText(), QString("**")); // only the toggle's own fields
        QVERIFY(gui::click(w, "show"));
        QCOMPARE(field->displayText(), QString("*****"));
        QVERIFY(field->maxLength() > 1'000'000); // no practical limit
    }

    void closingAnOwnerClosesItsDialogsAndNothingElse()
    {
        Window* owner = Window::application("owner", {300, 200});
        owner->becomeDialogOwner();
        owner->open();
        Window* other = Window::application("other", {300, 200});
        other->open();
        Window* dialog = Window::dialog("dialog", {200, 100});
        dialog->open();
        owner->close();
        QTRY_COMPARE(gui::windows("dialog").size(), 0);
        QCOMPARE(gui::windows("other").size(), 1);
    }

    void dialogWithoutAnOpenOwnerStandsAlone()
    {
        Window* owner = Window::application("owner", {300, 200});
        owner->becomeDialogOwner();
        owner->open();
        owner->move(0, 0);
        Window* keeper = Window::application("keeper", {300, 200});
        keeper->open();
        // Closed but not yet deleted: a handler that closes the owner may open a dialog next.
        owner->close();
        Window* orphan = Window::dialog("orphan", {200, 100});
        orphan->open();
        QVERIFY(!orphan->windowHandle()->transientParent());
        // On the screen's middle, not on the closed owner moved to a corner.
        QVERIFY((orphan->frameGeometry().center() - orphan->screen()->availableGeometry().center()).manhattanLength() <= 4);
        gui::settle();
        QCOMPARE(gui::windows("orphan"), QList<Window*>{orphan});
        keeper->close();
        gui::settle();
        QCOMPARE(gui::windows("orphan"), QList<Window*>{orphan}); // closes only when the user closes it
    }

    void workAfterTheLastWindowRunsOnlyThen()
    {
        QStringList order;
        Window* a = Window::application("a", {100, 100});
        a->open();
        ui::loop::runAfterLastWindow([&] { order << "outer"; });
        Window* b = Window::application("b", {100, 100});
        b->open();
        // The inner continuation opens a window: the outer one waits for it.
        ui::loop::runAfterLastWindow([&] {
            order << "inner";
            Window::application("c", {100, 100})->open();
        });
        const int finishedBefore = gui::finishedCount();
        a->close();
        gui::settle();
        QCOMPARE(order, QStringList());
        Window::dialog("dialogs do not count", {100, 100})->open();
        b->close();
        QTRY_COMPARE(order, QStringList({"inner"}));
        QCOMPARE(gui::finishedCount(), finishedBefore);
        gui::window("c")->close();
        QTRY_COMPARE(order, QStringList({"inner", "outer"}));
        QCOMPARE(gui::finishedCount(), finishedBefore + 1);
    }

    // The count of open windows comes from the live windows: one built but never
    // shown keeps nothing waiting, one closed twice ends nothing early, and work
    // pushed while no window is open still runs.
    void openWindowsAreCountedFromTheLiveOnes()
    {
        QStringList order;
        const int finishedBefore = gui::finishedCount();
        Window* neverShown = Window::application("never shown", {100, 100});
        QCOMPARE(ui::loop::openApplicationWindows(), 0);
        ui::loop::runAfterLastWindow([&] { order << "with none open"; });
        QTRY_COMPARE(order, QStringList{"with none open"});
        QCOMPARE(gui::finishedCount(), finishedBefore + 1);

        Window* first = Window::application("first", {100, 100});
        Window* second = Window::application("second", {100, 100});
        first->open();
        second->open();
        QCOMPARE(ui::loop::openApplicationWindows(), 2);
        ui::loop::runAfterLastWindow([&] { order << "after both"; });
        first->close();
        first->close();
        gui::settle();
        QCOMPARE(ui::loop::openApplicationWindows(), 1);
        QCOMPARE(order.size(), 1); // the second window still holds it back
        second->close();
        QTRY_COMPARE(order.size(), 2);
        QCOMPARE(order.last(), QString("after both"));
        QCOMPARE(gui::finishedCount(), finishedBefore + 2);
        delete neverShown;
    }

    // Typed and shown secrets are overwritten where Qt keeps them, not merely freed:
    // a copy that shares a widget's text buffer sees that buffer wiped on close.
    void closingAWindowWipesItsFieldsAndLabels()
    {
        // Width-only: a value too long for it is shown shortened, a copy of its own.
        ui::Window* window = ui::Window::plainApplication("wipe", {200, 130}, Window::Resize::WidthOnly);
        QLineEdit* masked = window->maskedField("secret", ui::topLeft(0, 0, 100, 30));
        QLineEdit* plain = window->field("plain", ui::topLeft(0, 40, 100, 30));
        QLabel* label = window->label("shown", {0, 80}, QString::fromLatin1("s3cret-label"), QFont());
        auto* value = static_cast<ui::SecretText*>(window->secretLabel("value", {0, 105}, QString(100, 'v'), QFont()));
        window->open();
        QVERIFY(gui::type(window, "secret", "typed-Secret1"));
        plain->setText(QString::fromLatin1("pasted-secret"));
        const QString typed = masked->text();
        const QString pasted = plain->text();
        const QString shown = label->text();
        const QString whole = value->value();
        const QString shortened = value->text();
        window->resize(300, 130);
        const QString longer = value->text();
        QCOMPARE(typed, QString("typed-Secret1"));
        QVERIFY(shortened != whole && longer != shortened && longer != whole);
        QVERIFY2(shortened.count(QChar(0)) == shortened.size(), qPrintable(shortened)); // replaced on widening
        window->close();
        for (const QString& text : {typed, pasted, shown, whole, longer})
            QVERIFY2(text.count(QChar(0)) == text.size(), qPrintable(text));
    }

    void returnInAFieldPressesNoButton()
    {
        Window* w = Window::application("kit", {300, 200});
        w->field("field", ui::topLeft(10, 10, 200, 30));
        int presses = 0;
        w->button("button", ui::ButtonStyle::Primary, "Кнопка", ui::headerFont(10), ui::topLeft(10, 60, 100, 40),
                  [&] { ++presses; });
        w->open();
        auto* field = gui::child<QLineEdit>(w, "field");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter);
        QCOMPARE(presses, 0);
        QVERIFY(gui::click(w, "button"));
        QCOMPARE(presses, 1);
    }

    // A desktop theme's palette (a dark one, say) is set before the program sets
    // up its kit: no item of any kind may change colour, nor the field's context
    // menu or the drop-down's list.
    void desktopPaletteChangesNoColour()
    {
        const QImage before = everyKindOfItem();
        const QStringList popupsBefore = popupColours();
        QPalette dark = ui::lightPalette();
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                const auto g = QPalette::ColorGroup(group);
                const auto r = QPalette::ColorRole(role);
                const QColor c = dark.color(g, r);
                dark.setColor(g, r, QColor(255 - c.red(), 255 - c.green(), 255 - c.blue(), c.alpha()));
            }
        QApplication::setPalette(dark);
        ui::initialise(*qApp);
        const QImage after = everyKindOfItem();
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after, before);
        QCOMPARE(popupColours(), popupsBefore);
    }

    // A window manager activates each new window; that must focus no widget. Tab
    // then walks the widgets, and Space presses the focused button, in a frame
    // that is plainly visible.
    void noWidgetHasFocusUntilTab()
    {
        int presses = 0;
        Window* w = Window::application("focus", {300, 200});
        QLineEdit* field = w->field("field", ui::topLeft(10, 10, 200, 30));
        QPushButton* button = w->button("press", ui::ButtonStyle::Primary, "press", ui::headerFont(10),
                                        ui::topLeft(10, 60, 120, 40), [&presses] { ++presses; });
        w->open();
        const QImage unfocused = button->grab().toImage();
        QApplication::setActiveWindow(w);
        QVERIFY(w->isActiveWindow());
        QVERIFY(!field->hasFocus() && !button->hasFocus());
        QTest::keyClick(w, Qt::Key_Space);
        QTest::keyClick(w, Qt::Key_A);
        QCOMPARE(presses, 0);
        QCOMPARE(field->text(), QString());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(presses, 1);
        const QImage focused = button->grab().toImage();
        int changed = 0;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x)
                changed += qGray(focused.pixel(x, y)) > 200 && qGray(unfocused.pixel(x, y)) < 160 ? 1 : 0;
        QVERIFY2(changed > 60, qPrintable(QString::number(changed))); // a dotted light frame on a blue button

        QTest::mouseClick(button, Qt::LeftButton); // a click presses without taking the focus
        QCOMPARE(presses, 2);
    }

    // What a window manager needs to treat the windows well: the program's icon,
    // dialogs transient for their owner and placed over it, and with no window
    // manager at all, windows in the middle of the screen.
    void windowsIntegrateWithTheDesktop()
    {
        QVERIFY(!QApplication::windowIcon().availableSizes().isEmpty() || !QApplication::windowIcon().pixmap(32).isNull());
        Window* owner = Window::application("owner", {300, 220});
        owner->becomeDialogOwner();
        owner->open();
        Window* dialog = Window::dialog("dialog", {200, 100});
        dialog->open();
        QVERIFY(!dialog->windowIcon().pixmap(32).isNull());
        QCOMPARE(dialog->windowHandle()->transientParent(), owner->windowHandle());
        // Centred, give or take the window frame the platform adds.
        QVERIFY((dialog->frameGeometry().center() - owner->frameGeometry().center()).manhattanLength() <= 6);
        QVERIFY((owner->frameGeometry().center() - owner->screen()->availableGeometry().center()).manhattanLength() <= 6);
        Window* wide = Window::plainApplication("wide", {300, 130}, Window::Resize::WidthOnly);
        QCOMPARE(wide->minimumWidth(), 200);
        wide->close();
    }

    // The program's locale is Russian whatever the environment says (this suite
    // runs under LANG=C.UTF-8): Qt's file dialog gives sizes, dates and its own
    // buttons in Russian.
    void qtDialogsAreRussian()
    {
        QCOMPARE(QLocale::system().language(), QLocale::Russian);
        QCOMPARE(QLocale().language(), QLocale::Russian);
        QTemporaryDir dir;
        QFile file(dir.filePath("list.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(119, 'x'));
        file.close();
        const QDateTime stamp(QDate(2026, 12, 18), QTime(10, 30));
        QVERIFY(QFile(file.fileName()).open(QIODevice::ReadWrite) && file.open(QIODevice::ReadWrite)
                && file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        auto* dialog = new QFileDialog(nullptr, "dialog", dir.path());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->show();
        auto* model = dialog->findChild<QFileSystemModel*>();
        QVERIFY(model);
        const QModelIndex name = model->index(file.fileName());
        QVERIFY(QTest::qWaitFor([&] { return model->data(name.siblingAtColumn(1)).toString().contains("119"); }));
        QVERIFY(model->data(name.siblingAtColumn(1)).toString().startsWith(QString::fromUtf8("119 байт"))); // Qt's own word
        QCOMPARE(model->data(name.siblingAtColumn(3)).toString(), QLocale(QLocale::Russian).toString(stamp, QLocale::ShortFormat));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QTRY_COMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("Отмена"));
        dialog->close();
    }

    // Qt's own texts, such as the fields' context menus, are Russian too.
    void contextMenusAreRussian()
    {
        Window* w = Window::application("menu", {300, 100});
        QLineEdit* field = w->field("field", ui::topLeft(10, 10, 200, 30));
        w->open();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(field, &rightClick);
        auto* menu = field->findChild<QMenu*>();
        QVERIFY(menu);
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << action->text();
        menu->close();
        QVERIFY2(texts.contains(QString::fromUtf8("&Копировать")) || texts.join('|').contains(QString::fromUtf8("Копировать")),
                 qPrintable(texts.join('|')));
    }

    // A window's own menu opens for the right button anywhere a widget has no menu
    // of its own, for the Menu key and for Shift+F10; from the keyboard its first
    // enabled item is active. A field keeps its own menu, with the items added to it.
    void windowMenuOpensFromEveryContextMenuRequest_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("opened"); // the first item of the menu that opened
        QTest::newRow("right button on the canvas") << "canvas" << "mouse" << "window item";
        QTest::newRow("right button on a label") << "label" << "mouse" << "window item";
        QTest::newRow("Menu key, nothing focused") << "window" << "key" << "window item";
        QTest::newRow("Shift+F10, nothing focused") << "window" << "shift+f10" << "window item";
        QTest::newRow("Shift+F10 on a focused button") << "button" << "shift+f10" << "window item";
        QTest::newRow("Shift+F10 on a focused field") << "field" << "shift+f10" << "field item";
    }

    void windowMenuOpensFromEveryContextMenuRequest()
    {
        QFETCH(QString, target);
        QFETCH(QString, how);
        QFETCH(QString, opened);
        Window* w = Window::application("menu", {300, 200});
        w->label("label", {10, 10}, "label", ui::textFont(11));
        QPushButton* button = w->button("button", ui::ButtonStyle::Primary, "button", ui::headerFont(10), ui::topLeft(10, 40, 100, 40), [] {});
        QLineEdit* field = w->field("field", ui::topLeft(10, 100, 200, 30));
        w->setContextMenu([](QMenu& menu) {
            menu.addAction("disabled")->setEnabled(false);
            menu.addAction("window item");
        });
        ui::extendFieldMenu(field, [](QMenu& menu) { menu.addAction("field item"); });
        w->open();
        QApplication::setActiveWindow(w);
        const QHash<QString, QWidget*> targets{{"canvas", w->canvas()}, {"label", gui::child<QLabel>(w, "label")},
                                               {"window", w}, {"button", button}, {"field", field}};
        QWidget* on = targets.value(target);
        on->setFocus();
        if (how == "shift+f10") {
            QTest::keyClick(on, Qt::Key_F10, Qt::ShiftModifier);
        } else {
            QContextMenuEvent request(how == "mouse" ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard, QPoint(2, 2),
                                      on->mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(on, &request);
        }
        QMenu* menu = driver::visibleMenu(w); // the window's menu belongs to the window, a field's to the field
        QVERIFY(menu);
        QVERIFY(std::any_of(menu->actions().cbegin(), menu->actions().cend(), [&](const QAction* a) { return a->text() == opened; }));
        if (how == "mouse")
            QCOMPARE(menu->activeAction(), nullptr);
        else
            QVERIFY(menu->activeAction() && menu->activeAction()->isEnabled() && !menu->activeAction()->isSeparator());
        if (opened == "window item")
            QCOMPARE(menu->activeAction() ? menu->activeAction()->text() : QString("window item"), QString("window item"));
        menu->close();
    }

    void fontsFallBackToTheDefaultFamily()
    {
        QCOMPARE(QFontInfo(ui::headerFont(12)).family(), QString(ui::defaultFamily));
        QCOMPARE(QFontInfo(ui::textFont(9, ui::Italic)).family(), QString(ui::defaultFamily));
        QVERIFY(ui::headerFont(12).bold());
        QCOMPARE(ui::headerFont(-10).pixelSize(), 10);
        QCOMPARE(ui::textFontDefaultSize().pointSize(), ui::defaultPointSize);
    }

    // Screen readers find each window by its role and name: a frame or a dialog,
    // named by its title, else by its headline; the title itself stays as it is.
    void windowsHaveTheirRoleAndName_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("application window") << false << "titled" << "titled";
        QTest::newRow("untitled application window") << false << QString() << "headline";
        QTest::newRow("untitled dialog") << true << QString() << "headline";
    }

    void windowsHaveTheirRoleAndName()
    {
        QFETCH(bool, dialog);
        QFETCH(QString, title);
        QFETCH(QString, name);
        Window* w = dialog ? Window::dialog(title, {300, 200}) : Window::application(title, {300, 200});
        w->slot("message", {150, 10}, "message", ui::textFont(9)).show(); // a slot is never the headline
        w->text({150, 40}, "headline");
        w->text({150, 80}, "second line");
        w->open();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w);
        QCOMPARE(window->role(), dialog ? QAccessible::Dialog : QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), name);
        QCOMPARE(w->windowTitle(), title);
    }

    // Texts and widgets are read line by line, each line from left to right, with
    // their exact texts; a hidden message is not there, and one that shows is a
    // notification, told at once with its text.
    void canvasTextsAreReadInOrderAndMessagesAreTold()
    {
        Window* w = Window::application("order", {400, 220});
        w->line({10, 90}, {390, 90});
        w->field("field", ui::centred(300, 60, 150, 30))->setAccessibleName("caption");
        w->text({80, 62}, "caption:", ui::textFont(12, ui::Bold));
        w->text({200, 20}, "headline", ui::headerFont(15));
        const ui::Slot message = w->slot("message", {200, 120}, "message", ui::textFont(9));
        const ui::Slot other = w->slot("other", {200, 120}, "other", ui::textFont(9));
        w->button("press", ui::ButtonStyle::Primary, "press", ui::headerFont(10), ui::topLeft(150, 160, 100, 40), [] {});
        w->open();
        const QStringList quiet{"Window order", "StaticText headline", "StaticText caption:", "EditableText caption", "Button press"};
        QCOMPARE(gui::accessibleTree(w), quiet);

        gui::AccessibleEventLog log;
        w->hideSlots();
        QCOMPARE(log.events.size(), 0); // hiding what is hidden tells nothing
        message.show();
        QStringList told = quiet;
        told.insert(4, "Notification message");
        QCOMPARE(gui::accessibleTree(w), told);
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(w)->child(3); // the tree starts with the window
        QCOMPARE(shown->textInterface()->text(0, shown->textInterface()->characterCount()), QString("message"));
        QCOMPARE(shown->parent(), QAccessible::queryAccessibleInterface(w));
        QCOMPARE(QAccessible::queryAccessibleInterface(w)->indexOfChild(shown), 3);
        QStringList events;
        for (const auto& event : log.events)
            if (event.object == shown)
                events << QString::number(event.type) + ' ' + event.text;
        QCOMPARE(events, (QStringList{QString::number(QAccessible::ObjectCreated) + ' ',
                                      QString::number(QAccessible::ObjectShow) + ' ',
                                      QString::number(QAccessible::TextInserted) + " message"}));

        log.events.clear();
        w->hideSlots();
        QCOMPARE(gui::accessibleTree(w), quiet);
        QCOMPARE(log.events.size(), 1);
        QCOMPARE(log.events.front().type, QAccessible::ObjectHide);
        QCOMPARE(log.events.front().object, shown);
        other.show();
        told[4] = "Notification other";
        QCOMPARE(gui::accessibleTree(w), told);
    }

    // A masked field is a password text named by its caption, also while shown in
    // clear, and nothing of what is typed into it reaches a screen reader.
    void maskedFieldsKeepWhatIsTypedToThemselves()
    {
        Window* w = Window::application("masked", {400, 200});
        QLineEdit* masked = w->maskedField("masked", ui::topLeft(10, 10, 200, 30));
        masked->setAccessibleName("caption");
        QCheckBox* toggle = w->showPasswordToggle("toggle", {300, 25}, "show", {masked});
        QLineEdit* plain = w->field("plain", ui::topLeft(10, 100, 200, 30));
        w->open();
        gui::AccessibleEventLog log;
        QTest::keyClicks(masked, "hunter2");
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(masked->displayText(), QString("hunter2"));
        QTest::keyClicks(masked, "Z");
        QTest::keyClick(masked, Qt::Key_Backspace);
        masked->setText("hunter3"); // as a paste or the program would
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(masked);
        QCOMPARE(field->role(), QAccessible::EditableText);
        QVERIFY(field->state().passwordEdit);
        QCOMPARE(field->text(QAccessible::Name), QString("caption"));
        for (const auto text : {QAccessible::Description, QAccessible::Value, QAccessible::Help, QAccessible::Accelerator})
            QCOMPARE(field->text(text), QString());
        QVERIFY(!field->textInterface());
        QVERIFY(!field->valueInterface());
        for (const auto& event : log.events) {
            QVERIFY(event.object != field || event.type == QAccessible::Focus || event.type == QAccessible::StateChanged);
            QVERIFY(!event.text.contains("hunter") && !event.text.contains('Z'));
        }
        // What is typed or set into an ordinary field is told: the checks above can fail.
        QTest::keyClicks(plain, "Z");
        plain->setText("hunter4");
        for (const QString told : {"Z", "hunter4"})
            QVERIFY(std::any_of(log.events.cbegin(), log.events.cend(), [&told](const auto& event) { return event.text == told; }));
    }

    // A screen reader finds the drop-down named by its caption whatever is chosen,
    // with the choice as its value and its text, a repeated item with its place
    // among its namesakes. Each change from the keyboard, the list closed, is told
    // as the focus moving to the chosen item; a change made elsewhere is not.
    void dropDownTellsItsChoice()
    {
        Window* w = Window::application("kit", {300, 200});
        QComboBox* box = w->dropDown("list", ui::topLeft(10, 10, 200, 30), {"mail", "bank", "mail", "zeta"});
        box->setAccessibleName("caption");
        w->button("next", ui::ButtonStyle::Plain, "next", ui::headerFont(10), ui::topLeft(10, 60, 120, 40), [] {});
        w->open();
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QString());
        QVERIFY(!box->isEditable());
        QAccessibleInterface* object = QAccessible::queryAccessibleInterface(box);
        QCOMPARE(object->role(), QAccessible::ComboBox);
        QAccessibleInterface* list = object->child(0);
        QVERIFY(list && list->parent() == object && object->indexOfChild(list) == 0);
        const auto told = [object] {
            return QStringList{object->text(QAccessible::Name), object->text(QAccessible::Value),
                               object->textInterface()->text(0, object->textInterface()->characterCount())};
        };
        const QString nothing = QString::fromUtf8("Ничего не выбрано");
        QCOMPARE(told(), (QStringList{"caption", nothing, nothing}));

        gui::AccessibleEventLog log;
        QApplication::setActiveWindow(w);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(box->hasFocus());
        const QString first = QString::fromUtf8("mail, 1 из 2 с этим названием");
        const QString second = QString::fromUtf8("mail, 2 из 2 с этим названием");
        const std::pair<Qt::Key, QString> steps[] = {{Qt::Key_Down, first}, {Qt::Key_Down, "bank"}, {Qt::Key_Up, first},
                                                     {Qt::Key_End, "zeta"}, {Qt::Key_Home, first}, {Qt::Key_M, second}};
        for (const auto& [key, spoken] : steps) {
            log.events.clear();
            QTest::keyClick(box, key);
            QCOMPARE(told(), (QStringList{"caption", spoken, spoken}));
            QCOMPARE(list->child(box->currentIndex())->text(QAccessible::Name), spoken);
            const auto moved = std::find_if(log.events.crbegin(), log.events.crend(),
                                            [](const auto& event) { return event.type == QAccessible::Focus; });
            QVERIFY2(moved != log.events.crend(), qPrintable(QKeySequence(key).toString()));
            QCOMPARE(moved->object->text(QAccessible::Name), spoken);
            QCOMPARE(moved->object->parent(), list);
        }
        QCOMPARE(box->itemText(box->currentIndex()), QString("mail")); // what shows stays the item itself

        QTest::keyClick(box, Qt::Key_Tab); // away: a change made now moves no focus
        QVERIFY(!box->hasFocus());
        log.events.clear();
        box->setCurrentIndex(1);
        QCOMPARE(told(), (QStringList{"caption", "bank", "bank"}));
        QVERIFY(std::none_of(log.events.cbegin(), log.events.cend(), [](const auto& event) { return event.type == QAccessible::Focus; }));
    }

    void onlyTheWidthOnlyWindowResizes()
    {
        Window* fixed = Window::application("fixed", {300, 130});
        Window* wide = Window::plainApplication("wide", {300, 130}, Window::Resize::WidthOnly);
        QCOMPARE(fixed->minimumSize(), fixed->maximumSize());
        QVERIFY(wide->maximumWidth() > 300 && wide->minimumWidth() < 300);
        QCOMPARE(wide->minimumHeight(), 130);
        QCOMPARE(wide->maximumHeight(), 130);
        QVERIFY(!wide->canvas());
        fixed->close();
        wide->close();
    }

    // The timed clear takes back only our own copy: what another program copied
    // since stays, also a text it marked secret as we mark ours.
    void timedClearTakesBackOnlyOurCopy_data()
    {
        QTest::addColumn<QString>("copiedSince"); // empty: nothing
        QTest::addColumn<bool>("markedSecret");
        QTest::addColumn<QString>("left");
        QTest::newRow("nothing copied since") << QString() << false << QString();
        QTest::newRow("plain text copied since") << "the user's text" << false << "the user's text";
        QTest::newRow("secret copied since") << "another program's secret" << true << "another program's secret";
    }

    void timedClearTakesBackOnlyOurCopy()
    {
        QFETCH(QString, copiedSince);
        QFETCH(bool, markedSecret);
        QFETCH(QString, left);
        ui::SecretClipboard& secrets = ui::SecretClipboard::instance();
        QClipboard* clipboard = QGuiApplication::clipboard();
        secrets.copy("our secret");
        QCOMPARE(clipboard->text(), QString("our secret"));
        if (!copiedSince.isEmpty()) {
            auto* data = new QMimeData;
            data->setText(copiedSince);
            if (markedSecret)
                data->setData(ui::SecretClipboard::secretHint(), QByteArrayLiteral("secret"));
            clipboard->setMimeData(data);
        }
        QTimer* clearing = secrets.clearTimer();
        const int delay = clearing->interval();
        clearing->start(1); // the 30 seconds, shortened
        QTRY_VERIFY(!clearing->isActive());
        clearing->setInterval(delay);
        QCOMPARE(clipboard->text(), left);
        clipboard->clear();
    }
};

QTEST_MAIN(TestKit)
#include "test_kit.moc"
