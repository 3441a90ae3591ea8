// password-manager-cli: the companion program, working on the files of the
// directory it is started in (or the one given with --directory).

#include "cli/commands.h"
#include "vault/process.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Not checked: each part of it only narrows what could leak, and the program works without it.
    static_cast<void>(vault::protectProcess());
    return cli::run({argv + 1, argv + argc}, std::cout, std::cerr);
}
