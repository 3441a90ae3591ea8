#pragma once
// What the store's parts (appending, reading, preparing, replacing) share: the
// file's name and the lock that keeps appends apart from each other and from
// readers. Internal to the vault.

#include "files/file_access.h"
#include "vault/store.h"

#include <sys/file.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace vault {

inline const std::string storeName(storeFileName);

// Holds a whole-file lock on an open store for its lifetime: appends exclude
// each other and readers, so that no one sees or undoes another's half-written line.
// On a file system without locks it holds none and reports no error, as the
// directory lock does (see locksUnsupported).
class FileLock {
public:
    FileLock(int fd, int operation) : fd_(fd)
    {
        while (::flock(fd_, operation) != 0) {
            if (errno == EINTR)
                continue;
            if (const std::error_code error = lastError(); !locksUnsupported(error))
                error_ = error;
            return;
        }
        locked_ = true;
    }
    ~FileLock()
    {
        if (locked_)
            ::flock(fd_, LOCK_UN);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    [[nodiscard]] std::error_code error() const { return error_; }

private:
    int fd_;
    bool locked_ = false;
    std::error_code error_;
};

} // namespace vault
