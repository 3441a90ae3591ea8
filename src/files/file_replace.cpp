/*
 * Replaces a file so that a reader finds either the old content or the new, never a mixture.
 * PendingReplace carries one replacement: begin() resolves links, checks the existing file and
 * makes a temporary beside it; the caller writes to fd(); commit() syncs, renames and syncs the
 * directory. Until the rename the target is untouched, and the destructor removes a temporary that
 * was neither committed nor kept. replaceFile runs the whole sequence for content already in
 * memory, while createEmptyFile needs no temporary.
 */
#include "files/file_replace.h"

#include "files/cut_points.h"
#include "files/errors.h"
#include "files/file_access.h"
#include "files/identity.h"
#include "files/ownership.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vault {

namespace {

// Creates a new private file "<name>.tmp-<tag>-XXXXXX", as mkstemp would, but
// inside `directory`; `temporary` is its name, and stays empty when none was made.
std::error_code createTemporary(const Directory& directory, const std::string& name, const std::string& tag,
                                Descriptor& file, std::string& temporary)
{
    // O_EXCL makes openat fail on a taken name instead of opening it, so each collision draws a
    // new name; the limit keeps the loop finite.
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
        // Only a taken name is worth another try; a full disk or a missing permission would fail
        // the same way again.
        if (errno != EEXIST)
            return lastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

} // namespace

// A view into temporary_, so it must not outlive this object.
std::string_view PendingReplace::temporarySuffix() const { return suffixOfTemporary(temporary_); }

PendingReplace::~PendingReplace()
{
    // An empty name means that no temporary was made. After a commit the name has moved onto the
    // target, and a kept one is left for its recovery.
    if (!temporary_.empty() && !committed_ && !kept_) {
        file_.reset(-1);
        ::unlinkat(location_.directory.fd(), temporary_.c_str(), 0);
    }
}

std::error_code PendingReplace::begin(const Directory& directory, const std::string& name, unsigned mode)
{
    // From here on the work is done where the links end, so a linked file is replaced at its real
    // place and the link itself survives.
    location_ = locateFile(directory, name);
    if (location_.error)
        return location_.error;
    struct stat original {};
    if (::fstatat(location_.directory.fd(), location_.name.c_str(), &original, 0) == 0) {
        if (!S_ISREG(original.st_mode))
            return Error::NotRegularFile;
        // A rename needs write permission on the directory only, not on the file, so the file's
        // own permissions have to be checked explicitly.
        if (const std::error_code error = checkWritable(original))
            return error;
        // The rename would leave the other names with the old bytes: a sync tool would carry them back.
        if (original.st_nlink > 1)
            return Error::HardLinked;
        replacesAFile_ = true;
    } else if (errno != ENOENT) {
        return lastError();
    }
    // Made in the target's directory because rename cannot cross file systems. The tag comes from
    // the directory the caller passed, which differs from the target's when a link was followed.
    if (const std::error_code error = createTemporary(location_.directory, location_.name, writerTag(directory), file_, temporary_))
        return error;
    // openat's mode is narrowed by the umask; fchmod sets exactly the mode asked for.
    if (!replacesAFile_)
        return ::fchmod(file_.get(), mode) == 0 ? std::error_code{} : lastError();
    if (const std::error_code error = keepOwner(file_.get(), original, groupLost_))
        return error;
    // Owner first: a change of owner may clear mode bits.
    return ::fchmod(file_.get(), original.st_mode & mode & 0777) == 0 ? std::error_code{} : lastError();
}

// Call it after the last write, since it closes the descriptor. A repeated call after success does
// nothing, so commit() can call it again.
std::error_code PendingReplace::finish()
{
    if (finished_)
        return {};
    std::error_code error = ::fsync(file_.get()) == 0 ? std::error_code{} : lastError();
    // The close runs even when fsync failed, but the first error is the one reported.
    if (const std::error_code closed = file_.close(); !error)
        error = closed;
    finished_ = !error;
    return error;
}

std::error_code PendingReplace::commit()
{
    // The data must be on disk before the rename; otherwise a power cut could leave the name
    // pointing at an empty or partial file.
    if (const std::error_code error = finish())
        return error;
    const int at = location_.directory.fd();
    beforeFileCall(FileCall::Rename);
    if (::renameat(at, temporary_.c_str(), at, location_.name.c_str()) != 0)
        return lastError();
    // Set only after the rename succeeded, so a failed one still has its temporary removed by the
    // destructor.
    committed_ = true;
    location_.directory.sync();
    return {};
}

std::error_code replaceFile(const Directory& directory, const std::string& name, std::string_view content,
                            unsigned mode)
{
    // Each early return below leaves the cleanup to this object's destructor.
    PendingReplace replace;
    if (std::error_code error = replace.begin(directory, name, mode))
        return error;
    if (std::error_code error = writeAll(replace.fd(), content))
        return error;
    return replace.commit();
}

std::error_code createEmptyFile(const Directory& directory, const std::string& name, unsigned mode)
{
    // An empty file has no partial state, so it is created directly under its name. O_EXCL refuses
    // any existing name, a dangling link included.
    Descriptor file(::openat(directory.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (file.get() < 0)
        return lastError();
    std::error_code error = ::fsync(file.get()) == 0 ? std::error_code{} : lastError();
    if (const std::error_code closed = file.close(); !error)
        error = closed;
    if (!error)
        directory.sync();
    return error;
}

} // namespace vault
