#pragma once
// The start-up sequence and the gate that picks the first window.

#include "files/directory.h"

#include <functional>

namespace app {

// One gate run: opens the disclaimer, the main window or (after preparing an
// empty store) the registration window. `then` runs once no application window
// remains open; it is dropped when the run could only report a failure, so that
// the same failure is not reported again by the next run.
void runGate(const vault::Directory& directory, std::function<void()> then);

// The start-up sequence: the gate, run again when the first run's windows have
// closed and left the agreement or the store to be settled (at most three runs).
void runStartUp(const vault::Directory& directory);

} // namespace app
