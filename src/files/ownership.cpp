/*
 * Tests the owner's write bit and passes an existing file's owner and group to a new one.
 */
#include "files/ownership.h"

#include "files/errors.h"
#include "files/file_access.h"

#include <unistd.h>

#include <cerrno>

namespace vault {

std::error_code checkWritable(const struct stat& info)
{
    return (info.st_mode & S_IWUSR) != 0 ? std::error_code{} : make_error_code(Error::ReadOnlyFile);
}

std::error_code keepOwner(int fd, const struct stat& original, bool& groupLost)
{
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return lastError();
    if (made.st_uid == original.st_uid && made.st_gid == original.st_gid)
        return {};
    if (::fchown(fd, original.st_uid, original.st_gid) == 0)
        return {};
    if (errno != EPERM)
        return lastError();
    // New file 1000:1000, original 1000:50: only the group is lost, and that passes. Earlier
    // returns leave groupLost as the caller set it.
    groupLost = made.st_uid == original.st_uid;
    return groupLost ? std::error_code{} : make_error_code(Error::ForeignOwner);
}

} // namespace vault
