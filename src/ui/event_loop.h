#pragma once
// The program's event-loop rule. Work placed after building a window runs only
// once no application window remains open. One Qt event loop serves everything:
// instead of nesting loops, such work is pushed as a continuation and run,
// last pushed first, whenever no application window is open. That is the order
// in which nested loops would unwind, and no click in a test ever blocks.

#include <functional>

class QWidget;

namespace ui::loop {

// Runs `after` once no application window is open (after the current handler returns).
void runAfterLastWindow(std::function<void()> after);

// Called when no application window is open and no continuation is left.
// By default it quits the Qt event loop.
void setFinishedHandler(std::function<void()> finished);

// Application windows shown and not yet closed, counted afresh from the live
// windows: a window built but never shown, or closed twice, cannot skew it.
int openApplicationWindows();
bool hasPendingContinuations();

// Marks `window` as an application window, one that keeps the program running.
void markApplicationWindow(QWidget* window);
// An application window has closed: the rule is checked once the current handler has returned.
void applicationWindowClosed();

} // namespace ui::loop
