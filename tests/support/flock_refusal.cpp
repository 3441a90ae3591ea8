// Loaded with LD_PRELOAD into a program under test: every flock() fails with the
// errno that PM_FLOCK_ERRNO gives (a number), as on a file system without locks
// (ENOLCK) or one that fails (EIO). The program itself reads no environment.

#include <sys/file.h>

#include <cerrno>
#include <cstdlib>

extern "C" int flock(int, int)
{
    const char* given = std::getenv("PM_FLOCK_ERRNO");
    errno = given ? std::atoi(given) : ENOLCK;
    return -1;
}
