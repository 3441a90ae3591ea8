#pragma once
// Driving the program's real windows in a test: find them, type, click, read
// their message slots.

#include "driver/window_driver.h"
#include "ui/window.h"

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace gui {

// Sets up the window kit once; the end of the event loop is counted, not quit.
void initialise();
int finishedCount();

using driver::newWindows;
using driver::openWindows;
using driver::settle;

// Closes every open window and lets everything queued run.
void closeAll();
// closeAll(), then whether no window and no continuation is left (a suite's cleanup).
[[nodiscard]] bool closeAllLeavingNothing();

QList<ui::Window*> windows(const QString& title);
// The one open window with this title; fails the test when there is not exactly one.
ui::Window* window(const QString& title);

template <class T>
T* child(ui::Window* window, const QString& name)
{
    return window ? window->findChild<T*>(name) : nullptr;
}

// Clicks a button; false (with a warning naming it) when the window has no such button.
[[nodiscard]] bool click(ui::Window* window, const QString& buttonName);
// Clicks a button and returns the one window it opened, or null.
ui::Window* clickForWindow(ui::Window* window, const QString& buttonName);
// Types into a field: ASCII as key clicks, other characters as key events with
// text, control characters as a paste would insert them. False when there is no such field.
[[nodiscard]] bool type(ui::Window* window, const QString& fieldName, const QString& text);
// Types each text into its field, in order; false when a field is missing.
[[nodiscard]] bool fill(ui::Window* window, std::initializer_list<std::pair<QString, QString>> fieldTexts);
QString fieldText(ui::Window* window, const QString& fieldName);

// The headline and the reason of every open failure window ("Ошибка"), in order.
QStringList failureReports();

// Names of the message slots shown: red, with no white text drawn over them.
QStringList shownSlots(ui::Window* window);

// Canvas texts and button labels that do not fit their window or button.
QStringList overflows(ui::Window* window);

// What a screen reader finds in `window`: the window, then its children in
// reading order, each as "<role> <name>" ("<role> password <name>" for a masked field).
QStringList accessibleTree(ui::Window* window);

// The accessibility events that pass the kit's filter while it lives: what a
// screen reader would be told.
class AccessibleEventLog {
public:
    struct Event {
        QAccessible::Event type;
        QAccessibleInterface* object;
        QString text; // inserted or removed, for text events
    };
    AccessibleEventLog();
    ~AccessibleEventLog();
    AccessibleEventLog(const AccessibleEventLog&) = delete;
    AccessibleEventLog& operator=(const AccessibleEventLog&) = delete;

    QList<Event> events;
};

} // namespace gui
