/*
 * Opens regular files and moves exact byte counts in and out of them, turning each failure into an
 * error code. openRegularFile settles what kind of file a name leads to and fills the stat data.
 * The whole-file readers take the size from that data, allocate once, and pass the descriptor to
 * readWholeInto, which reads through readAt and then checks that the size still holds. The read
 * and write loops resume after short transfers and signals, so a caller sees either the full count
 * or an error.
 */
#include "files/file_access.h"

#include "files/cut_points.h"
#include "files/errors.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vault {

// Must be called straight after the failing call, before anything else can overwrite errno.
std::error_code lastError() { return {errno, std::generic_category()}; }

// Uses pread, so the descriptor's own offset neither matters nor moves. A size of 0 succeeds
// without a read.
std::error_code readAt(int fd, char* out, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        // pread returns 0 at the end of the file and sets no errno then, so EIO is supplied here;
        // readWholeInto later tells this case from a real disk error.
        if (n <= 0)
            return n < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        // A short read is normal: of 100 bytes wanted at offset 0, a read of 60 leaves 40 to fetch
        // at offset 60.
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return {};
}

std::error_code writeAt(int fd, std::string_view data, off_t offset)
{
    // Called once for the whole request, before the first byte, and not again for the rest of a
    // short write.
    beforeFileCall(FileCall::Write, fd, data, offset);
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes with data left would repeat forever, so it ends as EIO.
        if (n <= 0)
            return n < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return {};
}

// On failure some of the data may already be in the file, and the descriptor's offset stands after
// it. replaceFile can accept that because it writes to a temporary.
std::error_code writeAll(int fd, std::string_view data)
{
    beforeFileCall(FileCall::Write, fd, data);
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (n == 0)
            return std::make_error_code(std::errc::io_error);
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::error_code openRegularFile(const Directory& directory, const std::string& name, int flags, Descriptor& file,
                                struct stat& info)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    file.reset(::openat(directory.fd(), name.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        // Saved now, because the fstatat below may change errno.
        const std::error_code error = lastError();
        struct stat link {};
        // openat follows links, so ENOENT can mean no such name or a link to nothing. Looking at
        // the name itself, without following it, tells the two apart.
        if (error == std::errc::no_such_file_or_directory
            && ::fstatat(directory.fd(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
            return Error::DanglingLink;
        if (error == std::errc::no_such_device_or_address) // a FIFO opened for writing with no reader
            return Error::NotRegularFile;
        return error;
    }
    // Asks the open descriptor, not the name, so the answer describes the file that was opened
    // even if the name is replaced meanwhile.
    if (::fstat(file.get(), &info) != 0)
        return lastError();
    if (!S_ISREG(info.st_mode)) {
        file.reset(-1);
        return Error::NotRegularFile;
    }
    // O_NONBLOCK was needed only for the open. It is cleared while the other status flags, such as
    // O_APPEND, are kept.
    const int status = ::fcntl(file.get(), F_GETFL);
    if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return lastError();
    return {};
}

namespace {

template <class Text>
std::error_code readWholeInto(int fd, std::size_t size, Text& content)
{
    content.clear();
    // Filled apart from content, which therefore stays empty on every failure. The type is the
    // caller's, so with SecureString this buffer is wiped as well.
    Text read(size, '\0');
    if (const std::error_code error = readAt(fd, read.data(), size, 0)) {
        // readAt tells a file that ends sooner as EIO, like a failing disk: the size tells them apart.
        struct stat info {};
        const bool shrank = ::fstat(fd, &info) == 0 && static_cast<std::uintmax_t>(info.st_size) < size;
        return shrank ? make_error_code(Error::FileChanged) : error;
    }
    // Tries to read one byte past the expected end. For a size of 10 the loop above took bytes 0
    // to 9, and a byte at offset 10 means the file has grown.
    char beyond = 0;
    ssize_t n = 0;
    while ((n = ::pread(fd, &beyond, 1, static_cast<off_t>(size))) < 0 && errno == EINTR) {
    }
    // That byte may belong to a secret, so it is wiped from the stack too; OPENSSL_cleanse is not
    // optimised away as a plain memset could be.
    OPENSSL_cleanse(&beyond, 1);
    if (n < 0)
        return lastError();
    if (n > 0)
        return Error::FileChanged;
    content = std::move(read);
    return {};
}

template <class Text>
std::error_code readFileInto(const Directory& directory, const std::string& name, std::size_t maxSize, Text& content)
{
    content.clear();
    Descriptor file;
    struct stat info {};
    if (const std::error_code error = openRegularFile(directory, name, O_RDONLY, file, info))
        return error;
    // Checked before any buffer is allocated, so an oversized file costs no memory. A file of
    // exactly maxSize bytes is accepted.
    if (static_cast<std::uintmax_t>(info.st_size) > maxSize)
        return std::make_error_code(std::errc::file_too_large);
    return readWholeInto(file.get(), static_cast<std::size_t>(info.st_size), content);
}

} // namespace

std::error_code readWhole(int fd, std::size_t size, SecureString& content) { return readWholeInto(fd, size, content); }

std::error_code readRegularFile(const Directory& directory, const std::string& name, std::size_t maxSize,
                                std::string& content)
{
    return readFileInto(directory, name, maxSize, content);
}

std::error_code readSecretFile(const Directory& directory, const std::string& name, std::size_t maxSize,
                               SecureString& content)
{
    return readFileInto(directory, name, maxSize, content);
}

} // namespace vault
