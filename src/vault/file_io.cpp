#include "vault/file_io.h"

#include "vault/errors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace vault {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code readAt(int fd, char* out, std::size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return {};
}

namespace {

constexpr std::string_view temporaryInfix = ".tmp-";
constexpr std::size_t temporarySuffixSize = 6;
constexpr std::string_view nameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Creates a new private file "<name>.tmp-XXXXXX", as mkstemp would, but inside `directory`.
std::error_code createTemporary(const Directory& directory, const std::string& name, Descriptor& file,
                                std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The kernel's generator, not OpenSSL's: a name needs no secrecy, and
        // seeding OpenSSL's generator costs more than the rest of a start.
        unsigned char random[temporarySuffixSize];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return lastError();
        temporary = name;
        temporary += temporaryInfix;
        for (unsigned char byte : random)
            temporary += nameCharacters[byte % nameCharacters.size()];
        file.reset(::openat(directory.fd(), temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode));
        if (file.get() >= 0)
            return {};
        if (errno != EEXIST)
            return lastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

bool isStaleTemporaryOf(std::string_view entry, std::string_view name)
{
    if (entry.size() != name.size() + temporaryInfix.size() + temporarySuffixSize
        || entry.substr(0, name.size()) != name || entry.substr(name.size(), temporaryInfix.size()) != temporaryInfix)
        return false;
    return entry.substr(name.size() + temporaryInfix.size()).find_first_not_of(nameCharacters) == std::string_view::npos;
}

std::string backupNameNow(const std::string& name, int attempt)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string backup = name + ".backup-" + stamp;
    if (attempt > 1)
        backup += "-" + std::to_string(attempt);
    return backup;
}

} // namespace

std::error_code openRegularFile(const Directory& directory, const std::string& name, int flags, Descriptor& file,
                                struct stat& info)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    file.reset(::openat(directory.fd(), name.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        const std::error_code error = lastError();
        struct stat link {};
        if (error == std::errc::no_such_file_or_directory
            && ::fstatat(directory.fd(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
            return Error::DanglingLink;
        if (error == std::errc::no_such_device_or_address) // a FIFO opened for writing with no reader
            return Error::NotRegularFile;
        return error;
    }
    if (::fstat(file.get(), &info) != 0)
        return lastError();
    if (!S_ISREG(info.st_mode)) {
        file.reset(-1);
        return Error::NotRegularFile;
    }
    const int status = ::fcntl(file.get(), F_GETFL);
    if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return lastError();
    return {};
}

std::error_code readRegularFile(const Directory& directory, const std::string& name, std::size_t maxSize,
                                std::string& content)
{
    content.clear();
    Descriptor file;
    struct stat info {};
    if (const std::error_code error = openRegularFile(directory, name, O_RDONLY, file, info))
        return error;
    if (static_cast<std::uintmax_t>(info.st_size) > maxSize)
        return std::make_error_code(std::errc::file_too_large);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            content.clear();
            return lastError();
        }
        if (n == 0)
            break;
        if (content.size() + static_cast<std::size_t>(n) > maxSize) {
            content.clear();
            return std::make_error_code(std::errc::file_too_large);
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return {};
}

std::error_code writeAll(int fd, std::string_view data)
{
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

std::error_code replaceFile(const Directory& directory, const std::string& name, std::string_view content,
                            unsigned mode)
{
    return replaceFileWith(directory, name, mode, [content](int fd) { return writeAll(fd, content); });
}

std::error_code replaceFileWith(const Directory& directory, const std::string& name, unsigned mode,
                                const std::function<std::error_code(int fd)>& write)
{
    Descriptor file;
    std::string temporary;
    if (std::error_code error = createTemporary(directory, name, file, temporary))
        return error;
    std::error_code error = write(file.get());
    if (!error && ::fchmod(file.get(), mode) != 0)
        error = lastError();
    if (!error && ::fsync(file.get()) != 0)
        error = lastError();
    if (const std::error_code closed = file.close(); !error)
        error = closed;
    if (!error && ::renameat(directory.fd(), temporary.c_str(), directory.fd(), name.c_str()) != 0)
        error = lastError();
    if (error) {
        ::unlinkat(directory.fd(), temporary.c_str(), 0);
        return error;
    }
    directory.sync();
    return {};
}

std::error_code createEmptyFile(const Directory& directory, const std::string& name, unsigned mode)
{
    Descriptor file(::openat(directory.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.get() < 0)
        return lastError();
    std::error_code error = ::fsync(file.get()) == 0 ? std::error_code{} : lastError();
    if (const std::error_code closed = file.close(); !error)
        error = closed;
    if (!error)
        directory.sync();
    return error;
}

std::error_code keepBackup(const Directory& directory, const std::string& name, std::string& backupName)
{
    struct stat original {};
    if (::fstatat(directory.fd(), name.c_str(), &original, AT_SYMLINK_NOFOLLOW) != 0)
        return lastError();
    if (S_ISDIR(original.st_mode))
        return Error::NotRegularFile; // it could never be replaced by a file either
    for (int attempt = 1; attempt <= 100; ++attempt) {
        backupName = backupNameNow(name, attempt);
        // No AT_SYMLINK_FOLLOW: a link is kept as the link it is, its target untouched.
        if (::linkat(directory.fd(), name.c_str(), directory.fd(), backupName.c_str(), 0) != 0) {
            if (errno == EEXIST)
                continue;
            return lastError();
        }
        Descriptor backup(::openat(directory.fd(), backupName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (backup.get() >= 0 && ::fstat(backup.get(), &info) == 0 && S_ISREG(info.st_mode)) {
            if (::fchmod(backup.get(), privateFileMode) != 0 || ::fsync(backup.get()) != 0)
                return lastError();
        }
        directory.sync();
        return {};
    }
    return Error::NoSpareName;
}

void removeStaleTemporaries(const Directory& directory, std::initializer_list<std::string_view> names)
{
    DIR* listing = ::fdopendir(::openat(directory.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        struct stat info {};
        const bool stale = std::any_of(names.begin(), names.end(),
                                       [entry](std::string_view name) { return isStaleTemporaryOf(entry->d_name, name); });
        if (stale && ::fstatat(directory.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(directory.fd(), entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace vault
