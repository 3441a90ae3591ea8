/*
 * Drives the program's windows with synthetic mouse and key events and reads back what they show.
 * Windows are found by title and widgets by object name; a null window passes through child() as a
 * missing widget, so a failed lookup ends in false or an empty text and not in a crash. click()
 * and closeAll() end in settle(), so work queued by a step has run before the next lookup. Two
 * variables are shared state: the count of finished event loops and the pointer to the live
 * accessibility log. initialise() uses qApp, so the application object must exist first.
 */
#include "support/gui_test.h"

#include "driver/window_driver.h"

#include "ui/accessibility.h"
#include "ui/event_loop.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QFontMetrics>
#include <QMetaEnum>
#include <QPushButton>
#include <QTest>

namespace gui {

namespace {
// Only grows and is not reset between tests, so compare finishedCount() before and after a step.
int finished = 0;
}

void initialise()
{
    ui::initialise(*qApp);
    ui::loop::setFinishedHandler([] { ++finished; });
}

int finishedCount() { return finished; }

void closeAll()
{
    settle(); // work queued by the last step may still open a window
    // Closing one window may open another, hence the rounds; the limit of ten keeps a window that
    // stays open from hanging the test.
    for (int round = 0; round < 10 && !openWindows().isEmpty(); ++round) {
        for (ui::Window* w : openWindows())
            w->close();
        settle();
    }
}

bool closeAllLeavingNothing()
{
    closeAll();
    // closeAll() gives up silently after its last round, so the outcome has to be checked here.
    return openWindows().isEmpty() && ui::loop::openApplicationWindows() == 0 && !ui::loop::hasPendingContinuations();
}

QList<ui::Window*> windows(const QString& title)
{
    QList<ui::Window*> result;
    for (ui::Window* w : openWindows())
        if (w->windowTitle() == title)
            result.append(w);
    return result;
}

ui::Window* window(const QString& title)
{
    const auto found = windows(title);
    // Two windows with the same title are as much a miss as none, since the test could not tell
    // which one it drives.
    if (found.size() != 1) {
        qWarning("expected one window titled \"%s\", found %d", qPrintable(title), int(found.size()));
        return nullptr;
    }
    return found.front();
}

bool click(ui::Window* window, const QString& buttonName)
{
    auto* button = child<QAbstractButton>(window, buttonName);
    if (!button) {
        qWarning("no button \"%s\"", qPrintable(buttonName));
        return false;
    }
    // True means that the button was found and the click sent, not that the click had an effect.
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    return true;
}

ui::Window* clickForWindow(ui::Window* window, const QString& buttonName)
{
    // Taken before the click, so that windows already open do not count as opened by it. No new
    // window, or more than one, gives null.
    const auto before = openWindows();
    if (!click(window, buttonName))
        return nullptr;
    const auto opened = driver::newWindows(before);
    return opened.size() == 1 ? opened.front() : nullptr;
}

bool type(ui::Window* window, const QString& fieldName, const QString& text)
{
    auto* field = child<QLineEdit>(window, fieldName);
    if (!field) {
        qWarning("no field \"%s\"", qPrintable(fieldName));
        return false;
    }
    for (QChar c : text) {
        // For example, "a" goes out as a key click, "Ж" (U+0416) as an unknown key that carries
        // its text, and a tab (U+0009) through insert(), because as a key press it would move the
        // focus.
        if (c.unicode() < 0x80 && c.isPrint())
            QTest::keyClick(field, c.toLatin1());
        else if (c.isPrint())
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        else
            field->insert(QString(c)); // control characters only arrive by pasting
    }
    return true;
}

bool fill(ui::Window* window, std::initializer_list<std::pair<QString, QString>> fieldTexts)
{
    // Stops at the first missing field; the texts before it stay typed.
    for (const auto& [field, text] : fieldTexts)
        if (!type(window, field, text))
            return false;
    return true;
}

QString fieldText(ui::Window* window, const QString& fieldName)
{
    auto* field = child<QLineEdit>(window, fieldName);
    // A missing field reads the same as an empty one.
    return field ? field->text() : QString();
}

QStringList failureReports()
{
    QStringList reports;
    for (ui::Window* w : windows(QString::fromUtf8("Ошибка")))
        for (const auto& item : w->canvas()->items())
            if (item->kind == ui::CanvasItem::Kind::Text)
                reports << item->text;
    return reports;
}

QStringList shownSlots(ui::Window* window)
{
    QStringList shown;
    const auto& items = window->canvas()->items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ui::CanvasItem& item = *items[i];
        if (item.name.isEmpty() || item.fill != ui::colour::red)
            continue;
        const QRect box = ui::Canvas::textRect(item);
        // A white text drawn later over it would erase its letters.
        bool covered = false;
        // Item order is drawing order, so only items after this one can hide it. Any overlap of
        // the rectangles counts as covering.
        for (std::size_t j = i + 1; j < items.size(); ++j)
            covered = covered
                || (items[j]->kind == ui::CanvasItem::Kind::Text && items[j]->fill == ui::colour::white
                    && ui::Canvas::textRect(*items[j]).intersects(box));
        if (!covered)
            shown.append(item.name);
    }
    // Sorted by name, so an expected list does not depend on drawing order.
    shown.sort();
    return shown;
}

QStringList overflows(ui::Window* window)
{
    QStringList problems;
    if (window->canvas()) {
        // A text may touch the window's edge; it is reported only when it reaches past it.
        const QRect area(QPoint(0, 0), window->size());
        for (const auto& item : window->canvas()->items())
            if (item->kind == ui::CanvasItem::Kind::Text && !area.contains(ui::Canvas::textRect(*item)))
                problems.append(item->text);
    }
    // A button 100 pixels wide has room for a label of 96; one of 97 is reported.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // Two-pixel borders on both sides.
        if (QFontMetrics(button->font()).horizontalAdvance(button->text()) > button->width() - 4)
            problems.append(button->text());
    }
    return problems;
}

QStringList accessibleTree(ui::Window* window)
{
    const auto describe = [](QAccessibleInterface* object) {
        const QString role = QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(object->role()));
        return role + (object->state().passwordEdit ? " password " : " ") + object->text(QAccessible::Name);
    };
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
    QStringList tree{describe(top)};
    // Only direct children are listed; what lies deeper in the tree does not appear.
    for (int i = 0; i < top->childCount(); ++i)
        tree << describe(top->child(i));
    return tree;
}

namespace {
// Qt's update handler is a plain function without user data, so record() reaches the log through
// this pointer. It holds one log, so two must not live at the same time.
AccessibleEventLog* log = nullptr;

void record(QAccessibleEvent* event)
{
    QString text;
    // The event type decides which class the event may be cast to. An update keeps only its
    // inserted text, and events of other types keep an empty one.
    if (event->type() == QAccessible::TextInserted)
        text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
    else if (event->type() == QAccessible::TextRemoved)
        text = static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
    else if (event->type() == QAccessible::TextUpdated)
        text = static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
    log->events.append({event->type(), event->accessibleInterface(), text});
}
} // namespace

AccessibleEventLog::AccessibleEventLog()
{
    // Set before the handler is installed, because record() uses it unchecked.
    log = this;
    // Qt sends events only while its platform says a screen reader listens.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    // Beneath the kit's filter: it takes the filter's place, and the filter goes back on top.
    QAccessible::installUpdateHandler(record);
    ui::installAccessibility();
}

AccessibleEventLog::~AccessibleEventLog()
{
    // The handler goes first and the pointer last, so record() cannot run without a log. The kit's
    // filter is then installed again with nothing beneath it.
    QAccessible::installUpdateHandler(nullptr);
    ui::installAccessibility();
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    log = nullptr;
}

} // namespace gui
