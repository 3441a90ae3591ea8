// The program's entry: no command line, no environment, no settings; the three
// files live in the working directory.

#include "app/program.h"

int main() { return app::runProgram(); }
