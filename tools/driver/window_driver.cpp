/*
 * Drives the program's windows from inside its own process, through widget calls instead of real
 * input. An action that may open a window lists the open windows first, acts, lets the queued work
 * and background jobs finish, then compares the lists. Windows, fields and buttons are looked up
 * anew on each call, and a failed lookup comes back as null or false, for the caller to check.
 */
#include "driver/window_driver.h"

#include "ui/background_job.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QThread>

namespace driver {

void settle()
{
    // At least four rounds run even with no job, since handling one event may queue another. After
    // that the loop lasts as long as a job is counted as running; there is no time limit.
    for (int i = 0; i < 4 || ui::runningBackgroundJobs() > 0; ++i) {
        if (i >= 4) // a job still runs on its thread: wait for its result as a user waits out the busy cursor
            QThread::msleep(5);
        QCoreApplication::processEvents();
        // processEvents leaves deferred deletions alone when called outside an event loop, so they
        // are delivered explicitly; otherwise objects given to deleteLater would live on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QList<ui::Window*> openWindows()
{
    QList<ui::Window*> result;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<ui::Window*>(widget); w && w->isVisible())
            result.append(w);
    return result;
}

QList<ui::Window*> newWindows(const QList<ui::Window*>& before)
{
    QList<ui::Window*> result;
    for (ui::Window* w : openWindows())
        if (!before.contains(w))
            result.append(w);
    return result;
}

ui::Window* findWindow(const QString& title, QSize size)
{
    // A default QSize is -1 by -1, which counts as empty, so leaving the size out matches on the
    // title alone.
    for (ui::Window* w : openWindows())
        if (w->windowTitle() == title && (size.isEmpty() || w->size() == size))
            return w;
    return nullptr;
}

bool setFields(ui::Window* window, std::initializer_list<std::pair<const char*, QString>> fieldTexts)
{
    // Stops at the first missing field; those before it keep their new text.
    for (const auto& [name, text] : fieldTexts) {
        auto* field = window ? window->findChild<QLineEdit*>(name) : nullptr;
        if (!field)
            return false;
        field->setText(text);
    }
    return true;
}

ui::Window* press(ui::Window* window, const char* buttonName)
{
    auto* button = window ? window->findChild<QAbstractButton*>(buttonName) : nullptr;
    if (!button)
        return nullptr;
    // Taken before the click, because the handler may open its window before click() returns.
    const auto before = openWindows();
    button->click();
    settle();
    const auto opened = newWindows(before);
    // Two new windows give null just as none does, so a caller never gets an arbitrary one of
    // them.
    return opened.size() == 1 ? opened.front() : nullptr;
}

ui::Window* unlockList(ui::Window* main, const QString& password)
{
    ui::Window* unlock = press(main, "Sh_Pass");
    auto* field = unlock ? unlock->findChild<QLineEdit*>("Show_pass_in") : nullptr;
    if (!field)
        return nullptr;
    field->setText(password);
    return press(unlock, "Show");
}

QMenu* visibleMenu(QWidget* within)
{
    for (QMenu* menu : within->findChildren<QMenu*>())
        if (menu->isVisible())
            return menu;
    return nullptr;
}

QStringList menuItems(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            items << action->text();
    return items;
}

QMenu* openContextMenu(QWidget* target, QContextMenuEvent::Reason reason)
{
    QContextMenuEvent request(reason, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
    // sendEvent returns only after the target has handled the request, so the menu can be looked
    // for at once, among the target's descendants.
    QCoreApplication::sendEvent(target, &request);
    return visibleMenu(target);
}

ui::Window* chooseFromMenu(ui::Window* window, const QString& text)
{
    QMenu* menu = window ? openContextMenu(window, QContextMenuEvent::Mouse) : nullptr;
    if (!menu)
        return nullptr;
    const auto before = openWindows();
    for (QAction* action : menu->actions())
        if (action->text() == text)
            action->trigger();
    // Triggering an action from code does not hide its menu. Left open, it could be found by a
    // later visibleMenu.
    menu->close();
    settle();
    const auto opened = newWindows(before);
    return opened.size() == 1 ? opened.front() : nullptr;
}

} // namespace driver
