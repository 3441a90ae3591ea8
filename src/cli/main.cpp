// password-manager-cli: the companion program, working on the files of the
// directory it is started in (or the one given with --directory).

#include "cli/commands.h"
#include "vault/process.h"

#include <fcntl.h>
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
    // Not checked: each part of it only narrows what could leak, and the program works without it.
    static_cast<void>(vault::protectProcess());
    return cli::run({argv + 1, argv + argc}, std::cout, std::cerr);
}
