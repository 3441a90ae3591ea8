/*
 * Follows a name through its symbolic links one hop at a time, keeping a handle on the directory
 * that holds the current name. Doing this by hand, rather than letting the kernel follow the
 * links, yields the final file's own directory, where PendingReplace needs to put its temporary
 * and do its rename. The result's error must be checked before its directory and name are used.
 */
#include "files/file_location.h"

#include "files/errors.h"
#include "files/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

namespace vault {

namespace {

constexpr int maxLinkHops = 40; // as the kernel's own limit

} // namespace

FileLocation locateFile(const Directory& directory, const std::string& name)
{
    FileLocation location{{}, directory, name};
    // hops counts the links already followed, so 40 links in a row are accepted and a 41st is
    // refused.
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::fstatat(location.directory.fd(), location.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // A missing name is where a new file goes; a link that leads nowhere is refused.
            if (errno != ENOENT)
                location.error = lastError();
            else if (hops > 0)
                location.error = Error::DanglingLink;
            return location;
        }
        if (!S_ISLNK(info.st_mode))
            return location;
        if (hops == maxLinkHops) {
            location.error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return location;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t size = ::readlinkat(location.directory.fd(), location.name.c_str(), target.data(), target.size());
        // readlinkat cuts a long target without saying so, hence a completely filled buffer is
        // treated as too long.
        if (size < 0 || static_cast<std::size_t>(size) == target.size()) {
            location.error = size < 0 ? lastError() : std::make_error_code(std::errc::filename_too_long);
            return location;
        }
        target.resize(static_cast<std::size_t>(size));
        const std::filesystem::path path(target);
        // For a target of "../store/Passwords" the name becomes "Passwords" and the parent
        // "../store"; a target ending in a slash has an empty filename.
        location.name = path.filename();
        if (location.name.empty() || location.name == "." || location.name == "..") {
            location.error = Error::NotRegularFile; // a link to a directory
            return location;
        }
        if (path.has_parent_path()) {
            // Opened relative to the directory holding the link, as link targets are defined, so
            // location.directory may change only afterwards. A target without a parent stays in
            // the same directory.
            Directory parent(location.directory, path.parent_path());
            if ((location.error = parent.openError()))
                return location;
            location.directory = parent;
        }
    }
}

} // namespace vault
