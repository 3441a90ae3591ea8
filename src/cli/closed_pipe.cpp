#include "cli/closed_pipe.h"

#include <poll.h>

namespace cli {

bool readerGone(int fd)
{
    // The write end of a pipe without readers polls as an error, a socket shut as a hang-up.
    pollfd writable{fd, POLLOUT, 0};
    return ::poll(&writable, 1, 0) == 1 && (writable.revents & (POLLERR | POLLHUP));
}

} // namespace cli
