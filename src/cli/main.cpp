// password-manager-cli: the companion program, working on the files of the
// directory it is started in (or the one given with --directory).

#include "cli/closed_pipe.h"
#include "cli/commands.h"
#include "files/secure.h"
#include "vault/process.h"

#include <signal.h>
#include <unistd.h>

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
    // A reader that goes away must not end the companion between two steps of a
    // write: the write fails instead, and the command finishes its file work.
    ::signal(SIGPIPE, SIG_IGN);
    const int status = cli::run({argv + 1, argv + argc}, std::cout, std::cerr);
    std::cout.flush();
    return std::cout.fail() && cli::readerGone(STDOUT_FILENO) ? cli::ClosedPipe : status;
}
