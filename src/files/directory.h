#pragma once
// The directory that holds the vault's files, opened once. Every file is then
// reached through this handle, so renaming or moving the directory while the
// program runs does not send it to another place or to nowhere.

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace vault {

// An open file descriptor, closed on scope exit.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
    [[nodiscard]] int get() const { return fd_; }
    void reset(int fd);
    // Closes now, reporting the error a deferred write may surface only here.
    [[nodiscard]] std::error_code close();

private:
    int fd_ = -1;
};

class Directory {
public:
    // No directory: every operation fails.
    Directory();
    // Opens `path`; on failure openError() says why and every operation fails.
    explicit Directory(const std::filesystem::path& path);
    // Opens `path` relative to `parent` (or as it is, when absolute).
    Directory(const Directory& parent, const std::filesystem::path& path);

    [[nodiscard]] std::error_code openError() const { return openError_; }
    [[nodiscard]] int fd() const { return descriptor_->get(); }

    // Makes new, renamed and removed names durable. Its failure is not reported:
    // the file data is already synced and visible, and a failure here cannot be undone.
    void sync() const;

    // Takes the lock that lets one process at a time work in this directory, without
    // waiting; it is held until the last copy of this handle is gone. Another holder
    // gives std::errc::resource_unavailable_try_again; a file system without locks,
    // an error that locksUnsupported() recognises. No file is created for it.
    [[nodiscard]] std::error_code lockExclusively() const;

    // The names in this directory, "." and ".." included, in no order; none when it cannot be listed.
    [[nodiscard]] std::vector<std::string> names() const;

private:
    std::shared_ptr<Descriptor> descriptor_;
    std::error_code openError_;
};

// Whether a lock failed only because the file system has no locks at all (some
// network file systems). The program and the companion then work unlocked, as
// they would have to on such a file system, rather than lock the user out of the
// files; every other failure to lock is refused and reported.
[[nodiscard]] bool locksUnsupported(std::error_code error);

// Whether something bears `name` in the directory. A symbolic link counts, even a
// dangling one; Unknown (with `error` set) when the name cannot be checked.
enum class Presence { Missing, Present, Unknown };
[[nodiscard]] Presence presenceOf(const Directory& directory, const std::string& name, std::error_code& error);

} // namespace vault
