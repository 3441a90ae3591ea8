#pragma once
// Whole-file reads and crash-safe writes of the vault's files. Failures are
// returned as error codes; nothing is printed.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vault {

// An open file descriptor, closed on scope exit.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
    int get() const { return fd_; }
    // Closes now, reporting the error a deferred write may surface only here.
    std::error_code close();

private:
    int fd_;
};

// Secret-holding files are readable and writable by their owner only.
inline constexpr unsigned Private_File_Mode = 0600;

// Whether something of that name exists (a dangling link counts as missing).
bool File_Exists(const std::filesystem::path& file);

// Reads a regular file of at most maxSize bytes. Anything else (a device, a
// directory, a link to /dev/zero, an oversized file) is a failure.
std::optional<std::string> Read_Regular_File(const std::filesystem::path& file, std::size_t maxSize,
                                             std::error_code& error);

// Replaces `file` by `content` atomically: a temporary file in the same directory
// is written, flushed to disk and renamed over it. On failure the old file is untouched.
std::error_code Replace_File(const std::filesystem::path& file, std::string_view content, unsigned mode);

// Appends `data` in one write and flushes it to disk, creating the file with `mode`.
// On any failure the file is cut back to its length before the call.
std::error_code Append_File(const std::filesystem::path& file, std::string_view data, unsigned mode);

// Creates the file with `mode`, or cuts an existing one to length zero.
std::error_code Truncate_File(const std::filesystem::path& file, unsigned mode);

} // namespace vault
