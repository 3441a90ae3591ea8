// The program itself, stopping at its first painted window.
#include "app/program.h"
#include "first_paint.h"

int main() { return app::runProgram(); }
