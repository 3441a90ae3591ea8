/*
 * Deletes the temporaries that carry this directory's writer tag, first in the directory itself in
 * one pass for all names, then beside each linked file. The tag is computed once and serves both
 * passes. Failures are silent: what can't be listed or removed stays.
 */
#include "files/leftovers.h"

#include "files/file_location.h"
#include "files/identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <span>
#include <string>

namespace vault {

namespace {

// Removes the temporaries of `names` in `directory` (see removeStaleTemporaries).
void removeTemporariesIn(const Directory& directory, std::span<const std::string_view> names, std::string_view tag)
{
    // A descriptor of its own, since closedir closes it and directory.fd() must stay open.
    DIR* listing = ::fdopendir(::openat(directory.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        struct stat info {};
        const bool stale = std::any_of(names.begin(), names.end(),
                                       [entry, tag](std::string_view name) { return isTemporaryOf(entry->d_name, name, tag); });
        // A link or directory under a matching name is left alone.
        if (stale && ::fstatat(directory.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(directory.fd(), entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace

void removeStaleTemporaries(const Directory& directory, std::initializer_list<std::string_view> names)
{
    const std::string tag = writerTag(directory);
    removeTemporariesIn(directory, {names.begin(), names.size()}, tag);
    for (const std::string_view name : names) {
        const FileLocation location = locateFile(directory, std::string(name));
        const std::string_view target = location.name;
        // Skipped when the name leads to itself here, which the first pass has covered.
        if (!location.error && (location.directory.fd() != directory.fd() || target != name))
            removeTemporariesIn(location.directory, {&target, 1}, tag);
    }
}

} // namespace vault
