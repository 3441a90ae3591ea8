#include "vault/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vault {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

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

void syncDirectory(const std::filesystem::path& directory)
{
    Descriptor dir(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

} // namespace

Descriptor::~Descriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::error_code Descriptor::close()
{
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? std::error_code{} : lastError();
}

bool File_Exists(const std::filesystem::path& file)
{
    std::error_code ignored;
    return std::filesystem::exists(file, ignored);
}

std::optional<std::string> Read_Regular_File(const std::filesystem::path& file, std::size_t maxSize,
                                             std::error_code& error)
{
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        error = lastError();
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxSize) {
        error = std::make_error_code(std::errc::file_too_large);
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = lastError();
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (content.size() + static_cast<std::size_t>(n) > maxSize) {
            error = std::make_error_code(std::errc::file_too_large);
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    error.clear();
    return content;
}

std::error_code Replace_File(const std::filesystem::path& file, std::string_view content, unsigned mode)
{
    std::string temporary = file.string() + ".tmp-XXXXXX";
    Descriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0)
        return lastError();
    std::error_code error = writeAll(fd.get(), content);
    if (!error && ::fchmod(fd.get(), mode) != 0)
        error = lastError();
    if (!error && ::fsync(fd.get()) != 0)
        error = lastError();
    if (const std::error_code closed = fd.close(); !error)
        error = closed;
    if (!error && ::rename(temporary.c_str(), file.c_str()) != 0)
        error = lastError();
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    syncDirectory(file.parent_path());
    return {};
}

std::error_code Append_File(const std::filesystem::path& file, std::string_view data, unsigned mode)
{
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode));
    struct stat before {};
    if (fd.get() < 0 || ::fstat(fd.get(), &before) != 0)
        return lastError();
    std::error_code error = writeAll(fd.get(), data);
    if (!error && ::fsync(fd.get()) != 0)
        error = lastError();
    if (error) {
        // Leave the file exactly as it was: a torn record would damage every later read.
        while (::ftruncate(fd.get(), before.st_size) != 0 && errno == EINTR) {
        }
        return error;
    }
    if (before.st_size == 0)
        syncDirectory(file.parent_path());
    return {}; // the data is on disk: a late close error changes nothing
}

std::error_code Truncate_File(const std::filesystem::path& file, unsigned mode)
{
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, mode));
    if (fd.get() < 0)
        return lastError();
    return fd.close();
}

} // namespace vault
