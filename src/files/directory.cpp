/*
 * Wraps a directory's descriptor so that names are looked up relative to it rather than by path,
 * and later calls stay in the same directory even if its path is renamed. A failed open is kept in
 * openError_ instead of thrown, so it has to be checked before use.
 */
#include "files/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vault {

Descriptor::~Descriptor() { reset(-1); }

void Descriptor::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

std::error_code Descriptor::close()
{
    // Forgotten before closing, so the destructor cannot close the number again: Linux frees it
    // even when close reports an error, and another open may already have it.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code{} : std::error_code{errno, std::generic_category()};
}

Directory::Directory() : descriptor_(std::make_shared<Descriptor>()), openError_(std::make_error_code(std::errc::bad_file_descriptor)) {}

Directory::Directory(const std::filesystem::path& path)
    : descriptor_(std::make_shared<Descriptor>(
          ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)))
{
    if (descriptor_->get() < 0)
        openError_ = {errno, std::generic_category()};
}

Directory::Directory(const Directory& parent, const std::filesystem::path& path)
    : descriptor_(std::make_shared<Descriptor>(::openat(parent.fd(), path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)))
{
    if (descriptor_->get() < 0)
        openError_ = {errno, std::generic_category()};
}

void Directory::sync() const { static_cast<void>(::fsync(fd())); }

std::error_code Directory::lockExclusively() const
{
    // Does not wait: a lock held elsewhere comes back at once as EAGAIN.
    while (::flock(fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return {errno == EWOULDBLOCK ? EAGAIN : errno, std::generic_category()};
    }
    return {};
}

bool locksUnsupported(std::error_code error)
{
    return error == std::errc::no_lock_available || error == std::errc::operation_not_supported
        || error == std::errc::function_not_supported;
}

Presence presenceOf(const Directory& directory, const std::string& name, std::error_code& error)
{
    struct stat info {};
    error.clear();
    // Does not follow links, so a link to nowhere still counts as present.
    if (::fstatat(directory.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return Presence::Present;
    if (errno == ENOENT)
        return Presence::Missing;
    error = {errno, std::generic_category()};
    return Presence::Unknown;
}

std::vector<std::string> Directory::names() const
{
    std::vector<std::string> names;
    // A fresh open rather than a dup, which would share the read position; closedir also closes
    // this descriptor and leaves the directory's own open.
    const int fd = ::openat(this->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!listing) {
        // fdopendir takes the descriptor over only when it succeeds.
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    // Entries come unsorted and include "." and "..".
    while (const dirent* entry = ::readdir(listing))
        names.emplace_back(entry->d_name);
    ::closedir(listing);
    return names;
}

} // namespace vault
