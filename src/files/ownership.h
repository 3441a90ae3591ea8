#pragma once
// A file written anew keeps the owner and group of the one it stands for, and a
// file its owner may not write is written by no one.

#include <sys/stat.h>

#include <system_error>

namespace vault {

// Refuses, with Error::ReadOnlyFile, a file whose owner may not write it.
[[nodiscard]] std::error_code checkWritable(const struct stat& info);

// Gives the new file open as `fd` the owner and group of `original`; refused with
// Error::ForeignOwner where only another user (root) could give its owner. The
// owner's own file in a group the owner is not in keeps its owner, and the new
// file stays in the owner's group: `groupLost` then says so.
[[nodiscard]] std::error_code keepOwner(int fd, const struct stat& original, bool& groupLost);

} // namespace vault
