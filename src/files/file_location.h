#pragma once
// Where the content of a name lives: links are followed, so that a store kept in a
// synced folder and linked in is the file that is read and written.

#include "files/directory.h"

#include <string>
#include <system_error>

namespace vault {

// The name itself, or the file at the end of its chain of symbolic links, in the
// directory that holds that file.
struct FileLocation {
    std::error_code error; // Error::DanglingLink, ELOOP, or why a link could not be followed
    Directory directory;
    std::string name;
};
[[nodiscard]] FileLocation locateFile(const Directory& directory, const std::string& name);

} // namespace vault
