/*
 * Applies the process-wide protections one after another, going on past a failure and reporting
 * the first.
 */
#include "vault/process.h"

#include "files/secure.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vault {

std::error_code protectProcess()
{
    std::error_code error;
    auto note = [&error](bool failed) {
        // Evaluated right after the call it judges, so errno still belongs to that call.
        if (failed && !error)
            error = {errno, std::generic_category()};
    };
    note(std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR);
    const rlimit noCore{0, 0};
    note(::setrlimit(RLIMIT_CORE, &noCore) != 0);
    note(::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0);
    // The page is reserved even after an earlier failure, whose error then takes precedence.
    if (const std::error_code keyPage = reserveKeyPage(); !error)
        error = keyPage;
    return error;
}

void takeClosedStandardDescriptors()
{
    // The lowest free number is the one taken, and the loop goes upwards.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (::fcntl(fd, F_GETFD) < 0)
            static_cast<void>(::open("/dev/null", O_RDONLY));
}

} // namespace vault
