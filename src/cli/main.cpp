// password-manager-cli: the companion program, working on the files of the
// directory it is started in (or the one given with --directory).

#include "cli/commands.h"
#include "vault/process.h"
#include "vault/secure.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Nothing meant for standard output may land in the store.
    vault::takeClosedStandardDescriptors();
    // Not checked: each part of it only narrows what could leak, and the companion
    // works without it. Only an unlocked key is worth a word: it may reach the swap.
    static_cast<void>(vault::protectProcess());
    if (vault::reserveKeyPage())
        std::cerr << "Предупреждение: система не дала закрепить ключ в памяти (RLIMIT_MEMLOCK), "
                     "он может попасть в раздел подкачки.\n";
    return cli::run({argv + 1, argv + argc}, std::cout, std::cerr);
}
