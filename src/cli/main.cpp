// password-manager-cli: the companion program, working on the files of the
// directory it is started in (or the one given with --directory).

#include "cli/closed_pipe.h"
#include "cli/commands.h"
#include "vault/process.h"
#include "vault/secure.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>

namespace {

// A standard descriptor started closed (">&-") is taken by /dev/null, read-only:
// no file opened later gets its number, so nothing meant for standard output
// lands in the store, and writing to it fails as writing to a closed one does.
// The lowest free number is the one taken, and the loop goes upwards.
void takeClosedStandardDescriptors()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(fd, F_GETFD) < 0)
            static_cast<void>(::open("/dev/null", O_RDONLY));
}

} // namespace

int main(int argc, char** argv)
{
    takeClosedStandardDescriptors();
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
