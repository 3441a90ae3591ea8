#pragma once
// Reads and crash-safe writes of the files in a vault directory. Nothing here
// blocks on a FIFO or creates a file through a symbolic link. Failures are
// returned as error codes (errno values or vault::Error); nothing is printed.

#include "vault/directory.h"

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

namespace vault {

// errno, as the error code the functions here return.
[[nodiscard]] std::error_code lastError();

// Secret-holding files are readable and writable by their owner only.
inline constexpr unsigned privateFileMode = 0600;

// Opens an existing file, following links, without blocking on a FIFO, and
// fills `info`. Anything but a regular file fails with Error::NotRegularFile,
// a dangling link with Error::DanglingLink. `flags` are added to O_CLOEXEC.
[[nodiscard]] std::error_code openRegularFile(const Directory& directory, const std::string& name, int flags,
                                              Descriptor& file, struct stat& info);

// Reads a regular file whole into `content`; one of more than maxSize bytes
// fails with EFBIG. On failure `content` is empty.
[[nodiscard]] std::error_code readRegularFile(const Directory& directory, const std::string& name, std::size_t maxSize,
                                              std::string& content);

// Reads exactly `size` bytes at `offset` of `fd`; a file that ends sooner fails with EIO.
[[nodiscard]] std::error_code readAt(int fd, char* out, std::size_t size, off_t offset);

// Writes all of `data` at the current offset of `fd`.
[[nodiscard]] std::error_code writeAll(int fd, std::string_view data);

// Replaces `name` by `content` atomically: a temporary "<name>.tmp-XXXXXX" is
// written, flushed to disk and renamed over it. On failure the old file is
// untouched and the temporary is gone.
[[nodiscard]] std::error_code replaceFile(const Directory& directory, const std::string& name,
                                          std::string_view content, unsigned mode);

// As replaceFile, with the content written to the temporary's descriptor by
// `write`, for content too large to gather in memory first.
[[nodiscard]] std::error_code replaceFileWith(const Directory& directory, const std::string& name, unsigned mode,
                                              const std::function<std::error_code(int fd)>& write);

// Creates `name` empty with `mode`, flushed; fails with EEXIST if anything bears the name.
[[nodiscard]] std::error_code createEmptyFile(const Directory& directory, const std::string& name, unsigned mode);

// Keeps what `name` holds now under a new name "<name>.backup-YYYYMMDD-HHMMSS",
// with "-2", "-3", ... added when that is taken: a hard link, so nothing is
// copied and an earlier backup is never overwritten. A regular file's backup is
// made private and synced. Returns the backup's name in `backupName`.
[[nodiscard]] std::error_code keepBackup(const Directory& directory, const std::string& name, std::string& backupName);

// Removes the temporaries "<name>.tmp-XXXXXX", for each of `names`, that a
// replaceFile cut short by a crash left behind. Only for a directory no other
// process is writing in.
void removeStaleTemporaries(const Directory& directory, std::initializer_list<std::string_view> names);

} // namespace vault
