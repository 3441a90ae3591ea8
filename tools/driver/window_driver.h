#pragma once
// Driving the program's windows from a test or a tool, without a user: find
// the open windows, press buttons, let queued work run.

#include "ui/window.h"

#include <QList>
#include <QSize>
#include <QString>

namespace driver {

// Lets queued work run: the after-last-window check and deferred deletions.
void settle();

QList<ui::Window*> openWindows();
// Open windows that are not in `before`.
QList<ui::Window*> newWindows(const QList<ui::Window*>& before);
// The first open window with this title (and size, when given), or null.
ui::Window* findWindow(const QString& title, QSize size = {});

// Presses a button programmatically and returns the one window it opened, or null.
ui::Window* press(ui::Window* window, const char* buttonName);

} // namespace driver
