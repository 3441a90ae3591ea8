#pragma once
// Reading a file that holds secrets (a CSV of passwords to import) into one
// buffer of the file's size, wiped when freed: no copy of its text is left
// behind in freed memory, as a buffer that grows would leave its old ones.

#include "vault/directory.h"
#include "vault/secure.h"

#include <cstddef>
#include <string>
#include <system_error>

namespace vault {

// Reads the regular file `name` whole into `content`, opened as
// openRegularFile opens it; one of more than maxSize bytes fails with EFBIG, one
// that grows or shrinks meanwhile with Error::FileChanged. On failure `content` is empty.
[[nodiscard]] std::error_code readSecretFile(const Directory& directory, const std::string& name, std::size_t maxSize,
                                             SecureString& content);

// Reads the open regular file `fd`, which was `size` bytes long, from its start:
// exactly `size` bytes, or Error::FileChanged when it holds more or fewer now.
[[nodiscard]] std::error_code readWhole(int fd, std::size_t size, SecureString& content);

} // namespace vault
