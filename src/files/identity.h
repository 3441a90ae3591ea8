#pragma once
// Which file and which writer. A write of several steps leaves temporaries and a
// step record behind a crash; the next start acts on them only when they are its
// own writer's (the writer's tag), and on the very files the record names (their
// marks). Here are those rules, in one place: the tag, the mark, the temporaries'
// names, and the step records' names and lines.

#include "files/directory.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

struct evp_md_ctx_st; // OpenSSL's EVP_MD_CTX

namespace vault {

// ---- The writer's tag
// Which directory on which machine wrote a temporary or a step record. With a
// whole directory synced, another machine's records and temporaries arrive beside
// this one's; with a link target shared, another directory's too, beyond the
// reach of this directory's lock. Each side acts on its own only.

// Eight hex digits of the SHA-256 of the machine's ID (/etc/machine-id, else its
// host name) and the inode and birth time of `directory`, the directory whose lock
// the writer holds. No device number: a disk gets another at each mount.
[[nodiscard]] std::string writerTag(const Directory& directory);

[[nodiscard]] bool isWriterTag(std::string_view text);

// ---- Temporaries' names
// A replace's temporary is named "<name>.tmp-" and a suffix: the writer's tag,
// "-" and six letters and digits; a record of a change across files names it by
// that suffix alone.

inline constexpr std::size_t temporaryRandomSize = 6;

[[nodiscard]] std::string temporaryNameOf(std::string_view name, std::string_view suffix);
// The suffix of the writer of `tag` that `random` bytes choose.
[[nodiscard]] std::string temporarySuffixOf(std::string_view tag, std::span<const unsigned char, temporaryRandomSize> random);
[[nodiscard]] bool isTemporarySuffix(std::string_view suffix);
// The suffix of the temporary `temporary`, or empty when it is not one.
[[nodiscard]] std::string_view suffixOfTemporary(std::string_view temporary);
// Whether `entry` is a temporary of `name` that the writer of `tag` made.
[[nodiscard]] bool isTemporaryOf(std::string_view entry, std::string_view name, std::string_view tag);

// ---- File marks
// What names one file as a step record found it: where it is (device and inode)
// and what its first bytes held (their length and SHA-256). A recovery acts on the
// file its record was made for, and on no other: a file a sync tool renamed over
// the name, or rewrote, does not match.
struct FileMark {
    dev_t device = 0;
    ino_t inode = 0;
    off_t length = 0;
    std::string digest; // hex SHA-256 of the first `length` bytes
};

// SHA-256 of bytes given piece by piece, in hex as a mark's digest.
class MarkDigest {
public:
    MarkDigest();
    // False once the digest cannot be computed (no memory).
    bool add(std::string_view bytes);
    // The digest of the bytes added; empty when it could not be computed.
    [[nodiscard]] std::string finish();

private:
    std::unique_ptr<::evp_md_ctx_st, void (*)(::evp_md_ctx_st*)> context_;
    bool failed_ = false;
};

// A mark taken by a reader that read the file anyway, with the file's size and
// times then: a writer that finds them all unchanged under its lock reuses the
// mark, where reading the whole file again would cost as much as the reader did.
struct ReadMark {
    FileMark mark;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
};

// The ReadMark of the file of `info`, its first `length` bytes digested into `digest`.
[[nodiscard]] ReadMark readMarkOf(const struct stat& info, off_t length, std::string digest);

// Whether the file of `info` is the one `read` marked, unchanged: the same device,
// inode, size and modification and change times.
[[nodiscard]] bool stillAsRead(const ReadMark& read, const struct stat& info);

// The mark of the open file `fd` (of `info`) over its first `length` bytes.
[[nodiscard]] std::error_code markFile(int fd, const struct stat& info, off_t length, FileMark& mark);

// The mark of the whole file `name` leads to in `directory`.
[[nodiscard]] std::error_code markWholeFile(const Directory& directory, const std::string& name, FileMark& mark);

// How a mark names a file: by its place and its bytes, or by its bytes alone for a
// record whose writer may be this one under another name (a disk mounted again
// gets another device number, and some file systems number their inodes anew).
enum class MarkMatch { PlaceAndBytes, BytesOnly };

// Whether the open file `fd` (of `info`) is the file of `mark`, holding its bytes
// first: the same device and inode (unless BytesOnly), at least `length` bytes,
// and those digest alike.
[[nodiscard]] std::error_code fileHasMark(int fd, const struct stat& info, const FileMark& mark, MarkMatch match,
                                          bool& same);

// ---- Step records
// A small file that a write of several steps keeps while it runs, so that the
// next start can finish or undo it (change_record.h, appendRecords in store.h).

inline constexpr std::string_view changeRecordName = "master_change";
inline constexpr std::string_view appendRecordName = "store_append";

// Whether a record is there (a name that cannot even be looked for counts as
// absent, and the reads that follow say why), and its content, or why it could
// not be read (`damaged` for one larger than `maxSize`).
struct StepRecord {
    bool present = false;
    std::error_code error;
    std::string content;
};
[[nodiscard]] StepRecord readStepRecord(const Directory& directory, const std::string& name, std::size_t maxSize,
                                        std::error_code damaged);
// Removes such a record once its write is done, and syncs the directory.
[[nodiscard]] std::error_code removeStepRecord(const Directory& directory, const std::string& name);

// A record's lines. Each is "<field><value>" and an LF.

// The line "writer=" and the writer's `tag`.
void appendWriterLine(std::string& content, std::string_view tag);
// Reads that line at the start of `text` into `writer`, a tag, and moves past it.
[[nodiscard]] bool takeWriterLine(std::string_view& text, std::string& writer);

// The mark as the lines "<prefix>device=", "inode=", "length=" and "digest=", each
// with its value and an LF.
void appendMarkLines(std::string& content, std::string_view prefix, const FileMark& mark);
// Reads those lines at the start of `text` into `mark` and moves past them.
[[nodiscard]] bool takeMarkLines(std::string_view& text, std::string_view prefix, FileMark& mark);

// Reads the line "<field><value>\n" at the start of `text` into `value`, and moves past it.
[[nodiscard]] bool takeField(std::string_view& text, std::string_view field, std::string& value);

} // namespace vault
