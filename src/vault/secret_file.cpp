/*
 * Loads a secret file into a buffer sized once, before the first read. readSecretFile opens the
 * file, applies the limit and passes on the size found then. readWhole holds the file to that size
 * and reports a mismatch as a change.
 */
#include "vault/secret_file.h"

#include "vault/errors.h"
#include "vault/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vault {

std::error_code readWhole(int fd, std::size_t size, SecureString& content)
{
    content.clear();
    // Filled apart from content, which therefore stays empty on every failure below.
    SecureString read(size, '\0');
    if (const std::error_code error = readAt(fd, read.data(), size, 0)) {
        // readAt tells a file that ends sooner as EIO, like a failing disk: the size tells them apart.
        struct stat info {};
        const bool shrank = ::fstat(fd, &info) == 0 && static_cast<std::uintmax_t>(info.st_size) < size;
        return shrank ? make_error_code(Error::FileChanged) : error;
    }
    // Probes one byte past the end: for a size of 100 it reads at offset 100, where 0 bytes means
    // the file has not grown.
    char beyond = 0;
    ssize_t n = 0;
    while ((n = ::pread(fd, &beyond, 1, static_cast<off_t>(size))) < 0 && errno == EINTR) {
    }
    if (n < 0)
        return lastError();
    if (n > 0) {
        OPENSSL_cleanse(&beyond, 1);
        return Error::FileChanged;
    }
    content = std::move(read);
    return {};
}

std::error_code readSecretFile(const Directory& directory, const std::string& name, std::size_t maxSize,
                               SecureString& content)
{
    content.clear();
    Descriptor file;
    struct stat info {};
    if (const std::error_code error = openRegularFile(directory, name, O_RDONLY, file, info))
        return error;
    // Checked before the buffer is allocated; a file of exactly maxSize bytes passes.
    if (static_cast<std::uintmax_t>(info.st_size) > maxSize)
        return std::make_error_code(std::errc::file_too_large);
    return readWhole(file.get(), static_cast<std::size_t>(info.st_size), content);
}

} // namespace vault
