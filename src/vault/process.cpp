#include "vault/process.h"

#include "vault/secure.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>

namespace vault {

std::error_code protectProcess()
{
    std::error_code error;
    auto note = [&error](bool failed) {
        if (failed && !error)
            error = {errno, std::generic_category()};
    };
    note(std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR);
    const rlimit noCore{0, 0};
    note(::setrlimit(RLIMIT_CORE, &noCore) != 0);
    note(::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0);
    if (const std::error_code keyPage = reserveKeyPage(); !error)
        error = keyPage;
    return error;
}

} // namespace vault
