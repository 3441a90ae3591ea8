#pragma once
// What names one file as a record of a write of several steps found it: where it
// is (device and inode) and what its first bytes held (their length and SHA-256).
// A recovery acts on the file its record was made for, and on no other: a file a
// sync tool renamed over the name, or rewrote, does not match.

#include "vault/directory.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

struct evp_md_ctx_st; // OpenSSL's EVP_MD_CTX

namespace vault {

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

// The mark as the lines "<prefix>device=", "inode=", "length=" and "digest=", each
// with its value and an LF.
void appendMarkLines(std::string& content, std::string_view prefix, const FileMark& mark);
// Reads those lines at the start of `text` into `mark` and moves past them.
[[nodiscard]] bool takeMarkLines(std::string_view& text, std::string_view prefix, FileMark& mark);

// Reads the line "<field><value>\n" at the start of `text` into `value`, and moves past it.
[[nodiscard]] bool takeField(std::string_view& text, std::string_view field, std::string& value);

} // namespace vault
