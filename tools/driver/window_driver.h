#pragma once
// Driving the program's windows from a test or a tool, without a user: find
// the open windows, press buttons, let queued work run.

#include "ui/window.h"

#include <QContextMenuEvent>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

class QMenu;

namespace driver {

// Lets queued work run: the after-last-window check, deferred deletions, and
// the jobs running off the window thread (ui/background_job.h) to their end.
void settle();

QList<ui::Window*> openWindows();
// Open windows that are not in `before`.
QList<ui::Window*> newWindows(const QList<ui::Window*>& before);
// The first open window with this title (and size, when given), or null.
ui::Window* findWindow(const QString& title, QSize size = {});

// Sets each field's text directly, as a paste would (no key events); false when
// a field is missing.
[[nodiscard]] bool setFields(ui::Window* window, std::initializer_list<std::pair<const char*, QString>> fieldTexts);

// Presses a button programmatically and returns the one window it opened, or null.
ui::Window* press(ui::Window* window, const char* buttonName);

// Unlocks the list from the main window with `password`; the list window, or null.
ui::Window* unlockList(ui::Window* main, const QString& password);

// The menu of `within` or of one of its children that is on screen now, or null.
QMenu* visibleMenu(QWidget* within);

// The texts of a menu's items, its separators left out.
QStringList menuItems(const QMenu* menu);

// Asks `target` for its context menu, as the right button (Mouse) or the Menu
// key (Keyboard) does; the menu that opened, or null.
QMenu* openContextMenu(QWidget* target, QContextMenuEvent::Reason reason);

// Chooses the item `text` of the window's context menu and returns the one window it opened, or null.
ui::Window* chooseFromMenu(ui::Window* window, const QString& text);

} // namespace driver
