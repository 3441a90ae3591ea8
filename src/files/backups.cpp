/*
 * Makes dated private copies of files and reads their names back. replaceKeepingBackup writes the
 * new content to a temporary first, then has keepBackups copy the old file, and only then commits,
 * so a failure at any step can still be undone by removing the copies. keepBackups works on a
 * group of names that must end up under one common stamp. backupStampOf and BackupStamp::seconds
 * depend on the exact layout timeStampNow and keepBackups write, so the format has to change in
 * all of them together.
 */
#include "files/backups.h"

#include "files/cut_points.h"
#include "files/errors.h"
#include "files/file_access.h"
#include "files/file_replace.h"
#include "files/ownership.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>

namespace vault {

namespace {

// backupStampOf reads at most three digits of spare number, so a limit above 999 would create
// backups it does not recognize.
constexpr int maxBackupAttempts = 100;

// The local time, as backups are named by it.
std::string timeStampNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

// Copies what is left of `in` to `out`: in the kernel where the file system can,
// else through a buffer.
std::error_code copyContent(int in, int out)
{
    beforeFileCall(FileCall::Copy, out);
    // `copied` tells a file system that cannot do this from a copy that broke midway: only before
    // the first byte may the buffer loop take over.
    for (bool copied = false;;) {
        // With null offsets the kernel advances both descriptors' own positions, so each round
        // goes on where the last ended and 0 means the end of the file. The 1 GiB is only the most
        // asked for per call; larger files take more rounds.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
        if (n == 0)
            return {};
        if (n > 0) {
            copied = true;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (copied || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
            return lastError();
        break;
    }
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
    // O_EXCL makes a taken name fail with EEXIST, which keepBackups relies on to try the next
    // number. This return comes before the unlink below, so a file that was already there is never
    // removed.
    Descriptor copy(::openat(directory.fd(), copyName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             privateFileMode));
    if (copy.get() < 0)
        return lastError();
    std::error_code error = copyContent(source.get(), copy.get());
    bool groupLost = false; // a private copy: its group matters to no one
    if (!error)
        error = keepOwner(copy.get(), original, groupLost);
    if (!error && ::fchmod(copy.get(), privateFileMode) != 0) // whatever the umask made of it
        error = lastError();
    // The copy's bytes must be on disk before the caller renames a new file over the original;
    // otherwise a power cut could leave neither.
    if (!error && ::fsync(copy.get()) != 0)
        error = lastError();
    // Closes after an earlier failure too, but the first error is the one reported.
    if (const std::error_code closed = copy.close(); !error)
        error = closed;
    if (error)
        ::unlinkat(directory.fd(), copyName.c_str(), 0);
    return error;
}

} // namespace

std::error_code replaceKeepingBackup(const Directory& directory, const std::string& name, unsigned mode,
                                     const std::function<std::error_code(int fd)>& write, KeptReplace& kept)
{
    kept = {};
    std::vector<std::string> backups;
    PendingReplace replace;
    std::error_code error = replace.begin(directory, name, mode);
    if (!error)
        error = write(replace.fd());
    // The new content is finished before the backup is made, so a failed write costs no copy of
    // the old file.
    if (!error)
        error = replace.finish();
    if (!error && replace.replacesAFile())
        error = keepBackups(directory, {&name, 1}, backups);
    if (!error)
        error = replace.commit();
    // Empty when the name held nothing or a step up to the copying failed; there is nothing to
    // remove or report then.
    if (backups.empty())
        return error;
    if (error)
        removeBackups(directory, backups); // the file is as it was: a backup equal to it would only mislead
    else
        kept = {std::move(backups.front()), replace.groupLost()};
    return error;
}

std::error_code keepBackups(const Directory& directory, std::span<const std::string> names,
                            std::vector<std::string>& backupNames)
{
    backupNames.clear();
    // Taken once, before the loop, so that retries differ only in the number:
    // "Passwords.backup-20240305-140709", then the same with "-2".
    const std::string stamp = timeStampNow();
    for (int attempt = 1; attempt <= maxBackupAttempts; ++attempt) {
        std::error_code error;
        for (const std::string& name : names) {
            std::string backup = backupPrefix(name) + stamp;
            if (attempt > 1)
                backup += "-" + std::to_string(attempt);
            if ((error = copyToNewFile(directory, name, backup)))
                break;
            // Added only after the copy succeeded, so the list holds just files made here, and the
            // clean-up below cannot touch the one that caused EEXIST.
            backupNames.push_back(std::move(backup));
        }
        if (!error) {
            directory.sync();
            return {};
        }
        // One taken name drops the whole round: if the second file's "-2" exists, the first file's
        // fresh "-2" goes as well, and both try "-3".
        removeBackups(directory, backupNames);
        backupNames.clear();
        if (error != std::errc::file_exists)
            return error;
    }
    return Error::NoSpareName;
}

void removeBackups(const Directory& directory, std::span<const std::string> backups)
{
    for (const std::string& backup : backups)
        ::unlinkat(directory.fd(), backup.c_str(), 0);
    directory.sync();
}

std::string backupPrefix(std::string_view fileName) { return std::string(fileName) + ".backup-"; }

// Expects `time` in the form backupStampOf has checked, since std::stoi throws on text without
// digits. "20240305-140709" gives tm_year 124 and tm_mon 2, as tm counts years from 1900 and
// months from 0.
std::time_t BackupStamp::seconds() const
{
    std::tm local {};
    local.tm_year = std::stoi(time.substr(0, 4)) - 1900;
    local.tm_mon = std::stoi(time.substr(4, 2)) - 1;
    local.tm_mday = std::stoi(time.substr(6, 2));
    local.tm_hour = std::stoi(time.substr(9, 2));
    local.tm_min = std::stoi(time.substr(11, 2));
    local.tm_sec = std::stoi(time.substr(13, 2));
    // Lets mktime work out whether summer time applied; the stamp does not record it.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::optional<BackupStamp> backupStampOf(std::string_view name, std::string_view fileName)
{
    const std::string prefix = backupPrefix(fileName);
    if (!name.starts_with(prefix))
        return std::nullopt;
    const std::string_view stamp = name.substr(prefix.size());
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    constexpr std::size_t timeSize = 15; // YYYYMMDD-HHMMSS
    // The size test comes first, as the index and the substr calls rely on it.
    if (stamp.size() < timeSize || !digits(stamp.substr(0, 8)) || stamp[8] != '-' || !digits(stamp.substr(9, 6)))
        return std::nullopt;
    BackupStamp read{std::string(stamp.substr(0, timeSize))};
    // As keepBackups writes the spare number: "-2" up to "-100", no leading zero.
    const std::string_view spare = stamp.substr(timeSize);
    if (spare.empty())
        return read;
    // "-12" passes and sets spare to 12; "-02" and a lone "-" are refused. The digits test fails
    // on an empty rest, so spare[1] is read only when it exists.
    if (spare.size() > 4 || spare[0] != '-' || !digits(spare.substr(1)) || spare[1] == '0'
        || std::from_chars(spare.data() + 1, spare.data() + spare.size(), read.spare).ec != std::errc{})
        return std::nullopt;
    return read;
}

} // namespace vault
