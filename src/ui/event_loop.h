#pragma once
// The program's event-loop rule. Work placed after building a window runs only
// once no application window remains open. One Qt event loop serves everything:
// instead of nesting loops, such work is pushed as a continuation and run,
// last pushed first, whenever the count of open application windows drops to
// zero. That is the order in which nested loops would unwind, and no click in a
// test ever blocks.

#include <functional>

namespace ui::loop {

// Runs `after` once no application window is open (after the current handler returns).
void runAfterLastWindow(std::function<void()> after);

// Called when no application window is open and no continuation is left.
// By default it quits the Qt event loop.
void setFinishedHandler(std::function<void()> finished);

int openApplicationWindows();
bool hasPendingContinuations();

// Bookkeeping used by ui::Window.
void applicationWindowOpened();
void applicationWindowClosed();

} // namespace ui::loop
