#pragma once

#include "files/directory.h"

namespace app {

// Everything the program does in `directory` before its event loop: one copy at
// a time, a change of the master password cut short completed, leftovers of a
// crash removed, then the start-up sequence; or a window that tells why it
// cannot start.
void startProgram(const vault::Directory& directory);

// The whole program: sets up the application, runs the start-up sequence in
// the working directory and returns the exit status.
int runProgram();

} // namespace app
