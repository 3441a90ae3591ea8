#pragma once

namespace app {

// The whole program: sets up the application, runs the start-up sequence in
// the working directory and returns the exit status.
int Run_Program();

} // namespace app
