/*
 * Reads, writes, copies and replaces regular files by name within an open Directory. A replace
 * goes through PendingReplace: begin follows links to the real file and makes a temporary beside
 * it, the caller writes to its descriptor, finish syncs and closes it, and commit renames it over
 * the target. replaceKeepingBackup puts a synced copy of the earlier file between finish and
 * commit. Until the rename the target keeps its old bytes, and the destructor removes a temporary
 * that was neither committed nor kept. removeStaleTemporaries clears those that an interrupted run
 * left behind.
 */
#include "vault/file_io.h"

#include "vault/errors.h"
#include "vault/identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace vault {

// Call it straight after the failed call: any other system call in between may change errno.
std::error_code lastError() { return {errno, std::generic_category()}; }

// Fills all of `out` or fails; a short read only moves the loop on. The end of the file before
// `size` bytes comes back as io_error, which readWholeInto then looks into. The descriptor's own
// position is neither used nor moved.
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

// A partial write goes on from where it stopped: if 4 of 10 bytes are taken at offset 100, the
// next pass writes 6 at 104. A write of 0 bytes counts as an error, or the loop could spin for
// ever.
std::error_code writeAt(int fd, std::string_view data, off_t offset)
{
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return {};
}

namespace {

constexpr int maxLinkHops = 40; // as the kernel's own limit
// Names tried for one time stamp: the plain one, then "-2" up to "-100".
constexpr int maxBackupAttempts = 100;

// Creates a new private file "<name>.tmp-<tag>-XXXXXX", as mkstemp would, but
// inside `directory`; `temporary` is its name, and stays empty when none was made.
std::error_code createTemporary(const Directory& directory, const std::string& name, const std::string& tag,
                                Descriptor& file, std::string& temporary)
{
    // O_EXCL makes the kernel create the file or refuse in one step, so a file already there is
    // never opened. Only a taken name leads to another try, with new random bytes.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The kernel's generator, not OpenSSL's: a name needs no secrecy, and
        // seeding OpenSSL's generator costs more than the rest of a start.
        unsigned char random[temporaryRandomSize];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return lastError();
        std::string candidate = temporaryNameOf(name, temporarySuffixOf(tag, random));
        file.reset(::openat(directory.fd(), candidate.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, privateFileMode));
        if (file.get() >= 0) {
            temporary = std::move(candidate);
            return {};
        }
        if (errno != EEXIST)
            return lastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

// The local time, as backups are named by it.
std::string timeStampNow()
{
    // The stamp counts whole seconds, so two backups made within one second get the same one;
    // keepBackups tells them apart by a number.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

// Gives the new file open as `fd` the owner and group of `original`; refused with
// Error::ForeignOwner where only another user (root) could give its owner. The
// owner's own file in a group the owner is not in keeps its owner, and the new
// file stays in the owner's group: `groupLost` then says so.
std::error_code keepOwner(int fd, const struct stat& original, bool& groupLost)
{
    // `groupLost` is written only when fchown is refused with EPERM, so the caller must set it to
    // false beforehand.
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return lastError();
    if (made.st_uid == original.st_uid && made.st_gid == original.st_gid)
        return {};
    if (::fchown(fd, original.st_uid, original.st_gid) == 0)
        return {};
    if (errno != EPERM)
        return lastError();
    // With the owner already right, the refusal can only be about the group. A file of 1000:50
    // replaced by user 1000 outside group 50 sets groupLost; a file of 0:0 replaced by user 1000
    // gives ForeignOwner.
    groupLost = made.st_uid == original.st_uid;
    return groupLost ? std::error_code{} : make_error_code(Error::ForeignOwner);
}

// Copies what is left of `in` to `out`: in the kernel where the file system can,
// else through a buffer.
std::error_code copyContent(int in, int out)
{
    for (bool copied = false;;) {
        // The null offsets make the kernel use and advance both descriptors' positions, so each
        // call goes on where the last one ended, up to 1 GiB at a time.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
        if (n == 0)
            return {};
        if (n > 0) {
            copied = true;
            continue;
        }
        if (errno == EINTR)
            continue;
        // These four errors say that the kernel cannot copy between this pair of files, which
        // shows at the first call. Once some bytes have been copied, any error is a real failure
        // and is returned.
        if (copied || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
            return lastError();
        break;
    }
    // Nothing has been copied yet, so both positions are where the caller left them and the loop
    // starts from there.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            return {};
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (const std::error_code error = writeAll(out, {buffer, static_cast<std::size_t>(n)}))
            return error;
    }
}

// Copies the file `name` leads to into `copyName`, a new private file beside it
// with the same owner, synced; on failure `copyName` is gone (unless it was
// somebody else's: EEXIST).
std::error_code copyToNewFile(const Directory& directory, const std::string& name, const std::string& copyName)
{
    Descriptor source;
    struct stat original {};
    if (const std::error_code error = openRegularFile(directory, name, O_RDONLY, source, original))
        return error;
    Descriptor copy(::openat(directory.fd(), copyName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             privateFileMode));
    // Returns before the cleanup at the end: on EEXIST the name belongs to another file, which
    // must not be unlinked. keepBackups takes that error as the sign to try the next name.
    if (copy.get() < 0)
        return lastError();
    std::error_code error = copyContent(source.get(), copy.get());
    bool groupLost = false; // a private copy: its group matters to no one
    if (!error)
        error = keepOwner(copy.get(), original, groupLost);
    if (!error && ::fchmod(copy.get(), privateFileMode) != 0) // whatever the umask made of it
        error = lastError();
    if (!error && ::fsync(copy.get()) != 0)
        error = lastError();
    // The copy is closed even after a failure, but an error from close is told only when no
    // earlier step failed.
    if (const std::error_code closed = copy.close(); !error)
        error = closed;
    if (error)
        ::unlinkat(directory.fd(), copyName.c_str(), 0);
    return error;
}

// Removes the temporaries of `names` in `directory` (see removeStaleTemporaries).
void removeTemporariesIn(const Directory& directory, std::span<const std::string_view> names, std::string_view tag)
{
    // Opens the directory anew because fdopendir takes the descriptor over and closedir closes it;
    // `directory` keeps its own. When the listing cannot be opened the temporaries just stay, as
    // nothing depends on their removal.
    DIR* listing = ::fdopendir(::openat(directory.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        struct stat info {};
        const bool stale = std::any_of(names.begin(), names.end(),
                                       [entry, tag](std::string_view name) { return isTemporaryOf(entry->d_name, name, tag); });
        // The entry itself is looked at, not what a link leads to, so a link or directory with a
        // matching name is left alone.
        if (stale && ::fstatat(directory.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(directory.fd(), entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace

std::error_code openRegularFile(const Directory& directory, const std::string& name, int flags, Descriptor& file,
                                struct stat& info)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    file.reset(::openat(directory.fd(), name.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        // Kept before the fstatat below, which may overwrite errno. ENOENT for a name that exists
        // as a link means that the link's target is missing.
        const std::error_code error = lastError();
        struct stat link {};
        if (error == std::errc::no_such_file_or_directory
            && ::fstatat(directory.fd(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode))
            return Error::DanglingLink;
        if (error == std::errc::no_such_device_or_address) // a FIFO opened for writing with no reader
            return Error::NotRegularFile;
        return error;
    }
    // Asks the open descriptor, not the name, so the type and size in `info` are those of the file
    // that was opened even if the name has since been given to another.
    if (::fstat(file.get(), &info) != 0)
        return lastError();
    if (!S_ISREG(info.st_mode)) {
        file.reset(-1);
        return Error::NotRegularFile;
    }
    // O_NONBLOCK was needed only for the open; the caller gets a descriptor without it.
    const int status = ::fcntl(file.get(), F_GETFL);
    if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return lastError();
    return {};
}

namespace {

// Reads exactly `size` bytes, then tries for one more to see that the file has not grown. With a
// size of 100, a file now of 80 bytes fails in readAt and one of 120 yields a byte at offset 100;
// both give FileChanged. `content` is filled only at the very end, so it is empty after a failure.
template <class Text>
std::error_code readWholeInto(int fd, std::size_t size, Text& content)
{
    content.clear();
    Text read(size, '\0');
    if (const std::error_code error = readAt(fd, read.data(), size, 0)) {
        // readAt tells a file that ends sooner as EIO, like a failing disk: the size tells them apart.
        struct stat info {};
        const bool shrank = ::fstat(fd, &info) == 0 && static_cast<std::uintmax_t>(info.st_size) < size;
        return shrank ? make_error_code(Error::FileChanged) : error;
    }
    char beyond = 0;
    ssize_t n = 0;
    while ((n = ::pread(fd, &beyond, 1, static_cast<off_t>(size))) < 0 && errno == EINTR) {
    }
    // The extra byte may belong to a secret file, and a plain char is not wiped by itself.
    OPENSSL_cleanse(&beyond, 1);
    if (n < 0)
        return lastError();
    if (n > 0)
        return Error::FileChanged;
    content = std::move(read);
    return {};
}

template <class Text>
std::error_code readFileInto(const Directory& directory, const std::string& name, std::size_t maxSize, Text& content)
{
    content.clear();
    Descriptor file;
    struct stat info {};
    if (const std::error_code error = openRegularFile(directory, name, O_RDONLY, file, info))
        return error;
    // Checked before the buffer is made, so an oversized file costs no memory. A file of exactly
    // maxSize bytes is read.
    if (static_cast<std::uintmax_t>(info.st_size) > maxSize)
        return std::make_error_code(std::errc::file_too_large);
    return readWholeInto(file.get(), static_cast<std::size_t>(info.st_size), content);
}

} // namespace

std::error_code readWhole(int fd, std::size_t size, SecureString& content) { return readWholeInto(fd, size, content); }

std::error_code readRegularFile(const Directory& directory, const std::string& name, std::size_t maxSize,
                                std::string& content)
{
    return readFileInto(directory, name, maxSize, content);
}

std::error_code readSecretFile(const Directory& directory, const std::string& name, std::size_t maxSize,
                               SecureString& content)
{
    return readFileInto(directory, name, maxSize, content);
}

// Writes at the descriptor's own position, unlike writeAt, so calls one after another continue the
// file, as copyContent needs.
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

// A rename needs write permission on the directory, not on the file it replaces, so a read-only
// file would be replaced without this check. Only the owner's write bit counts.
std::error_code checkWritable(const struct stat& info)
{
    return (info.st_mode & S_IWUSR) != 0 ? std::error_code{} : make_error_code(Error::ReadOnlyFile);
}

// Follows links by hand to the directory and name of the real file. A rename onto a link would
// replace the link itself, and the temporary must stand in the real file's directory for the
// rename to work.
FileLocation locateFile(const Directory& directory, const std::string& name)
{
    FileLocation location{{}, directory, name};
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::fstatat(location.directory.fd(), location.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // A missing name is where a new file goes; a link that leads nowhere is refused.
            if (errno != ENOENT)
                location.error = lastError();
            else if (hops > 0)
                location.error = Error::DanglingLink;
            return location;
        }
        if (!S_ISLNK(info.st_mode))
            return location;
        // Forty links are followed; a forty-first is refused, which also ends a loop of links.
        if (hops == maxLinkHops) {
            location.error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return location;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t size = ::readlinkat(location.directory.fd(), location.name.c_str(), target.data(), target.size());
        // readlinkat cuts a long target without an error, so a buffer filled to the end may hold
        // only part of it and is refused.
        if (size < 0 || static_cast<std::size_t>(size) == target.size()) {
            location.error = size < 0 ? lastError() : std::make_error_code(std::errc::filename_too_long);
            return location;
        }
        target.resize(static_cast<std::size_t>(size));
        const std::filesystem::path path(target);
        // A target of "data/store" gives the name "store" and the parent "data"; one ending in a
        // slash gives an empty name.
        location.name = path.filename();
        if (location.name.empty() || location.name == "." || location.name == "..") {
            location.error = Error::NotRegularFile; // a link to a directory
            return location;
        }
        if (path.has_parent_path()) {
            // The parent is opened from the directory that holds this link, which after earlier
            // hops may not be the one the search began in.
            Directory parent(location.directory, path.parent_path());
            if ((location.error = parent.openError()))
                return location;
            location.directory = parent;
        }
    }
}

std::string_view PendingReplace::temporarySuffix() const { return suffixOfTemporary(temporary_); }

PendingReplace::~PendingReplace()
{
    // `temporary_` is empty when begin failed before making one; after a commit its name has
    // become the target's, so there is nothing to remove.
    if (!temporary_.empty() && !committed_ && !kept_) {
        file_.reset(-1);
        ::unlinkat(location_.directory.fd(), temporary_.c_str(), 0);
    }
}

// The existing file is checked before the temporary is made, so a refused target leaves nothing
// behind. If a later step fails, the destructor removes the temporary.
std::error_code PendingReplace::begin(const Directory& directory, const std::string& name, unsigned mode)
{
    location_ = locateFile(directory, name);
    if (location_.error)
        return location_.error;
    struct stat original {};
    if (::fstatat(location_.directory.fd(), location_.name.c_str(), &original, 0) == 0) {
        if (!S_ISREG(original.st_mode))
            return Error::NotRegularFile;
        if (const std::error_code error = checkWritable(original))
            return error;
        // The rename would leave the other names with the old bytes: a sync tool would carry them back.
        if (original.st_nlink > 1)
            return Error::HardLinked;
        replacesAFile_ = true;
    } else if (errno != ENOENT) {
        return lastError();
    }
    // The tag comes from the directory the caller named, though the temporary may stand in another
    // one that a link leads to; removeStaleTemporaries makes the tag the same way and so can find
    // it.
    if (const std::error_code error = createTemporary(location_.directory, location_.name, writerTag(directory), file_, temporary_))
        return error;
    // fchmod is not cut by the umask, so a new file gets exactly `mode`.
    if (!replacesAFile_)
        return ::fchmod(file_.get(), mode) == 0 ? std::error_code{} : lastError();
    // A replaced file keeps only the permission bits that `mode` allows too: 0644 with a mode of
    // 0600 gives 0600, and no bit is added that the original lacked.
    if (const std::error_code error = keepOwner(file_.get(), original, groupLost_))
        return error;
    // Owner first: a change of owner may clear mode bits.
    return ::fchmod(file_.get(), original.st_mode & mode & 0777) == 0 ? std::error_code{} : lastError();
}

// Does nothing once it has succeeded, so replaceKeepingBackup can call it ahead of the backup and
// commit can call it again.
std::error_code PendingReplace::finish()
{
    if (finished_)
        return {};
    // The bytes must be on disk before the rename, or a power cut could leave the target's name on
    // an empty or partial file.
    std::error_code error = ::fsync(file_.get()) == 0 ? std::error_code{} : lastError();
    if (const std::error_code closed = file_.close(); !error)
        error = closed;
    finished_ = !error;
    return error;
}

std::error_code PendingReplace::commit()
{
    if (const std::error_code error = finish())
        return error;
    const int at = location_.directory.fd();
    // Within one directory the rename swaps the name in a single step: whoever opens it gets the
    // whole old file or the whole new one.
    if (::renameat(at, temporary_.c_str(), at, location_.name.c_str()) != 0)
        return lastError();
    committed_ = true;
    // Syncing the directory makes the rename itself last through a power cut.
    location_.directory.sync();
    return {};
}

std::error_code replaceFile(const Directory& directory, const std::string& name, std::string_view content,
                            unsigned mode)
{
    PendingReplace replace;
    if (std::error_code error = replace.begin(directory, name, mode))
        return error;
    if (std::error_code error = writeAll(replace.fd(), content))
        return error;
    return replace.commit();
}

// `write` fills the new file and must leave the descriptor open, as finish still syncs it. The
// backup is taken only after the new bytes are safely on disk, so a failed write makes none.
std::error_code replaceKeepingBackup(const Directory& directory, const std::string& name, unsigned mode,
                                     const std::function<std::error_code(int fd)>& write, KeptReplace& kept)
{
    kept = {};
    std::vector<std::string> backups;
    PendingReplace replace;
    std::error_code error = replace.begin(directory, name, mode);
    if (!error)
        error = write(replace.fd());
    if (!error)
        error = replace.finish();
    if (!error && replace.replacesAFile())
        error = keepBackups(directory, {&name, 1}, backups);
    if (!error)
        error = replace.commit();
    // Empty when there was no earlier file or when a step failed before a backup was complete;
    // `kept` then stays empty.
    if (backups.empty())
        return error;
    if (error)
        removeBackups(directory, backups); // the file is as it was: a backup equal to it would only mislead
    else
        kept = {std::move(backups.front()), replace.groupLost()};
    return error;
}

std::error_code createEmptyFile(const Directory& directory, const std::string& name, unsigned mode)
{
    Descriptor file(::openat(directory.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.get() < 0)
        return lastError();
    std::error_code error = ::fsync(file.get()) == 0 ? std::error_code{} : lastError();
    if (const std::error_code closed = file.close(); !error)
        error = closed;
    // The file was synced above; its name in the directory needs a sync of its own.
    if (!error)
        directory.sync();
    return error;
}

// Makes a backup of each name under one shared stamp and number, or of none. If the first copy
// succeeds but the second one's name is taken, the first is removed and both are tried again with
// "-2", so files backed up together can be matched by their ending.
std::error_code keepBackups(const Directory& directory, std::span<const std::string> names,
                            std::vector<std::string>& backupNames)
{
    backupNames.clear();
    const std::string stamp = timeStampNow();
    for (int attempt = 1; attempt <= maxBackupAttempts; ++attempt) {
        std::error_code error;
        for (const std::string& name : names) {
            std::string backup = name + ".backup-" + stamp;
            if (attempt > 1)
                backup += "-" + std::to_string(attempt);
            if ((error = copyToNewFile(directory, name, backup)))
                break;
            backupNames.push_back(std::move(backup));
        }
        if (!error) {
            directory.sync();
            return {};
        }
        removeBackups(directory, backupNames);
        backupNames.clear();
        // Only a taken name is worth another number; a full disk, say, would fail the same way
        // each time.
        if (error != std::errc::file_exists)
            return error;
    }
    return Error::NoSpareName;
}

// Failures to unlink are not reported: callers use this to tidy up after an error they already
// have to return.
void removeBackups(const Directory& directory, std::span<const std::string> backups)
{
    for (const std::string& backup : backups)
        ::unlinkat(directory.fd(), backup.c_str(), 0);
    directory.sync();
}

void removeStaleTemporaries(const Directory& directory, std::initializer_list<std::string_view> names)
{
    const std::string tag = writerTag(directory);
    removeTemporariesIn(directory, {names.begin(), names.size()}, tag);
    // begin puts a temporary beside the file a link leads to and names it after that file, so a
    // linked name has to be searched for there as well. A name that cannot be located is skipped.
    for (const std::string_view name : names) {
        const FileLocation location = locateFile(directory, std::string(name));
        const std::string_view target = location.name;
        if (!location.error && (location.directory.fd() != directory.fd() || target != name))
            removeTemporariesIn(location.directory, {&target, 1}, tag);
    }
}

} // namespace vault
