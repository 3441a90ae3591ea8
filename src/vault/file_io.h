#pragma once
// Reads and writes of the files in a vault directory. Failures are returned as
// error codes (errno values or vault::Error); nothing is printed.
//
// The write policy, which every writer follows (the store's append and replace,
// the key file, the agreement file, and every command that writes several files):
// - Links are followed: a name that is a symbolic link leads to the file that is
//   written, in that file's own directory, and the link stays as it is; a store
//   kept in a synced folder and linked in is the one that changes. Nothing is
//   written through a dangling link, and no file is created through a link.
// - Owner and mode are kept: a replaced file keeps its owner, its group and its
//   permissions (narrowed to the file's kind, 0600 for secrets, never widened);
//   where the owner cannot be kept (another user runs the write) it is refused.
//   The owner's own file in a group the owner is not in keeps its owner, and
//   the new file takes the owner's group: the writer says so. A file
//   its owner may not write (0400) is refused by every write, whoever runs it.
// - A file with other names (hard links) is never replaced: the rename would
//   split the names, the others keeping the old bytes. It is refused
//   (Error::HardLinked); appends, in place, reach every name.
// - A replace writes a temporary beside the file, syncs it, renames it over the
//   file and syncs the directory: a cut at any moment leaves the old file or the
//   new one whole. A failed replace leaves every byte, the mode and the owner as
//   they were, and no temporary; the temporary of one cut short is removed by the
//   next writer to take the directory lock (leftovers.h).
// - An append writes after the last LF under the file's lock and syncs; a failed
//   one puts back the old bytes and length (store_append.cpp).
// - A backup is a copy: the old bytes in a new private file
//   "<name>.backup-YYYYMMDD-HHMMSS" beside the name, owned by the file's owner,
//   synced before anything replaces the file; never a hard link, which would share
//   the file's later changes of mode, and never over an earlier backup. A backup
//   cut short by a failure is removed. Nothing that holds entries or a key is
//   replaced without such a copy.
// Nothing here blocks on a FIFO.

#include "vault/directory.h"
#include "vault/secure.h"

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// Refuses, with Error::ReadOnlyFile, a file whose owner may not write it.
[[nodiscard]] std::error_code checkWritable(const struct stat& info);

// Where the content of a name lives: the name itself, or the file at the end of
// its chain of symbolic links, in the directory that holds that file.
struct FileLocation {
    std::error_code error; // Error::DanglingLink, ELOOP, or why a link could not be followed
    Directory directory;
    std::string name;
};
[[nodiscard]] FileLocation locateFile(const Directory& directory, const std::string& name);

// One file's new content, put in place as the write policy says: begin() makes the
// temporary beside the file, the content is written to fd(), finish() syncs it,
// commit() renames it over the file. One never committed leaves no temporary.
class PendingReplace {
public:
    PendingReplace() = default;
    PendingReplace(const PendingReplace&) = delete;
    PendingReplace& operator=(const PendingReplace&) = delete;
    ~PendingReplace();

    // A missing file is to be created with `mode`; an existing one keeps its owner
    // and its mode narrowed to `mode`'s permissions, or is refused.
    [[nodiscard]] std::error_code begin(const Directory& directory, const std::string& name, unsigned mode);
    [[nodiscard]] int fd() const { return file_.get(); }
    // Whether the name held a file when begin() looked.
    [[nodiscard]] bool replacesAFile() const { return replacesAFile_; }
    // Whether the file's group could not be kept (see the write policy above).
    [[nodiscard]] bool groupLost() const { return groupLost_; }
    // Where the temporary and the file are (for a record of a change across files).
    [[nodiscard]] const FileLocation& location() const { return location_; }
    [[nodiscard]] const std::string& temporaryName() const { return temporary_; }
    [[nodiscard]] std::string_view temporarySuffix() const;

    // Syncs and closes the temporary; done once, by commit() at the latest.
    [[nodiscard]] std::error_code finish();
    // Renames the temporary over the file and syncs its directory.
    [[nodiscard]] std::error_code commit();
    // Leaves the temporary where it is, synced, for a recovery that will rename it
    // (a change across files whose record names it: change_record.h).
    void keepTemporary() { kept_ = true; }

private:
    FileLocation location_;
    Descriptor file_;
    std::string temporary_;
    bool replacesAFile_ = false;
    bool groupLost_ = false;
    bool finished_ = false;
    bool committed_ = false;
    bool kept_ = false;
};

// Replaces `name` by `content` (see PendingReplace).
[[nodiscard]] std::error_code replaceFile(const Directory& directory, const std::string& name,
                                          std::string_view content, unsigned mode);

// What a replace that keeps a backup did beside the content.
struct KeptReplace {
    std::string backup;     // the backup's name, empty when the name held nothing
    bool groupLost = false; // the file's group could not be kept
};

// As replaceFile, with the content written to the temporary's descriptor by
// `write` (for content too large to gather in memory first), keeping what `name`
// holds now as a backup (keepBackups) just before the rename, when it holds
// anything. On failure nothing is left: no backup, no temporary, the file unchanged.
[[nodiscard]] std::error_code replaceKeepingBackup(const Directory& directory, const std::string& name, unsigned mode,
                                                   const std::function<std::error_code(int fd)>& write,
                                                   KeptReplace& kept);

// Creates `name` empty with `mode`, flushed; fails with EEXIST if anything bears the name.
[[nodiscard]] std::error_code createEmptyFile(const Directory& directory, const std::string& name, unsigned mode);

// Copies what each of `names` holds now (following links) into a new private file
// "<name>.backup-YYYYMMDD-HHMMSS" beside it, all under one time stamp, with
// "-2", "-3", ... added until that stamp is free for every name, so that an
// earlier backup is never overwritten. Each copy keeps its file's owner and is
// synced. On failure none of them is left. Fills `backupNames` in the same order.
[[nodiscard]] std::error_code keepBackups(const Directory& directory, std::span<const std::string> names,
                                          std::vector<std::string>& backupNames);
// Removes backups that would only mislead (the files they copy stay as they were),
// and syncs the directory.
void removeBackups(const Directory& directory, std::span<const std::string> backups);

// Removes the temporaries "<name>.tmp-<tag>-XXXXXX", for each of `names` (and
// beside the file a linked name leads to), that a replace cut short by a crash
// left behind: those of this directory's writers only, by their tag; another
// machine's (synced here) or another directory's (sharing a link target, where
// this directory's lock does not reach) are left alone. Only for a directory no
// other process is writing in.
void removeStaleTemporaries(const Directory& directory, std::initializer_list<std::string_view> names);

} // namespace vault
