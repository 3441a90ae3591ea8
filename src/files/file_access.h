#pragma once
// Reads and writes at the level of one open file. Failures are returned as error
// codes (errno values or vault::Error); nothing is printed. Nothing here blocks
// on a FIFO. How whole files are replaced is the write policy (write_policy.h).

#include "files/directory.h"
#include "files/secure.h"

#include <sys/stat.h>

#include <cstddef>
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

// Reads a regular file whole into `content`, in one buffer of the size it had when
// opened; one of more than maxSize bytes fails with EFBIG, one that grows or
// shrinks meanwhile with Error::FileChanged. On failure `content` is empty.
[[nodiscard]] std::error_code readRegularFile(const Directory& directory, const std::string& name, std::size_t maxSize,
                                              std::string& content);
// The same for a file of secrets (a CSV of passwords to import): the buffer is
// wiped when freed, and being read at its full size at once, it leaves no smaller
// copies of the text behind in freed memory, as a buffer that grows would.
[[nodiscard]] std::error_code readSecretFile(const Directory& directory, const std::string& name, std::size_t maxSize,
                                             SecureString& content);

// Reads the open regular file `fd`, which was `size` bytes long, from its start:
// exactly `size` bytes, or Error::FileChanged when it holds more or fewer now.
[[nodiscard]] std::error_code readWhole(int fd, std::size_t size, SecureString& content);

// Reads exactly `size` bytes at `offset` of `fd`; a file that ends sooner fails with EIO.
[[nodiscard]] std::error_code readAt(int fd, char* out, std::size_t size, off_t offset);

// Writes all of `data` at the current offset of `fd`.
[[nodiscard]] std::error_code writeAll(int fd, std::string_view data);

// Writes all of `data` at `offset` of `fd`.
[[nodiscard]] std::error_code writeAt(int fd, std::string_view data, off_t offset);

} // namespace vault
