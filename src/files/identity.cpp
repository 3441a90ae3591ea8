/*
 * Tells whether a file is still the one seen earlier, and whose temporaries lie in a directory. A
 * FileMark combines device, inode, a length and the SHA-256 of that many leading bytes; ReadMark
 * adds size and times for a check that reads no content. Temporary names carry a tag derived from
 * the machine and the directory, so a writer can recognise its own. Marks and tags are stored in
 * step records as "field=value" lines, and the append and take functions must agree on their
 * order.
 */
#include "files/identity.h"

#include "files/file_access.h"
#include "files/hex.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <vector>

namespace vault {

namespace {

constexpr std::size_t tagDigits = 8;

// The first of the two files with a non-empty first line wins; the host name serves only when
// neither gives one.
std::string machineId()
{
    std::string id;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
        if (std::getline(std::ifstream(path), id) && !id.empty())
            return id;
    // One byte less than the buffer is offered, so a host name cut to fit still ends in a zero.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

constexpr std::string_view temporaryInfix = ".tmp-";
constexpr std::string_view nameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view writerField = "writer=";

constexpr std::size_t chunkSize = 1 << 20;

// Hex SHA-256 of the first `length` bytes of `fd`.
std::error_code digestOf(int fd, off_t length, std::string& digest)
{
    // Reads through readAt and so leaves the descriptor's offset alone. A file shorter than length
    // fails; a length of 0 gives the digest of no bytes.
    MarkDigest context;
    std::vector<char> buffer(chunkSize);
    for (off_t offset = 0; offset < length;) {
        // A length of 2.5 MiB is hashed as 1 MiB, 1 MiB and 0.5 MiB, so memory use does not grow
        // with the file.
        const auto size = static_cast<std::size_t>(std::min<off_t>(length - offset, chunkSize));
        if (const std::error_code error = readAt(fd, buffer.data(), size, offset))
            return error;
        if (!context.add(std::string_view(buffer.data(), size)))
            return std::make_error_code(std::errc::not_enough_memory);
        offset += static_cast<off_t>(size);
    }
    digest = context.finish();
    return digest.empty() ? std::make_error_code(std::errc::not_enough_memory) : std::error_code{};
}

bool sameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Accepts plain decimal digits filling the whole text: "12x", "-1", "+1", an empty text and a
// number too large for the type are all refused.
template <class Number>
bool parseNumber(const std::string& text, Number& number)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return !text.empty() && text.front() != '-' && error == std::errc() && end == text.data() + text.size();
}

} // namespace

// The same machine and directory give the same tag on each run, so temporaries left by an earlier
// run can still be recognised.
std::string writerTag(const Directory& directory)
{
    // The birth time tells apart directories of one inode number on two file systems (each one's root, say).
    struct statx info {};
    ::statx(directory.fd(), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info);
    // Not every file system records a birth time; the mask says whether the kernel filled it in.
    // Without one the field stays empty.
    const std::string birth = (info.stx_mask & STATX_BTIME) != 0
        ? std::to_string(info.stx_btime.tv_sec) + '.' + std::to_string(info.stx_btime.tv_nsec)
        : std::string();
    const std::string identity = machineId() + ':' + std::to_string(info.stx_ino) + ':' + birth;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(identity.data()), identity.size(), digest);
    std::string tag;
    // Four bytes of the digest make the eight digits of a tag.
    appendHex(tag, digest, tagDigits / 2);
    return tag;
}

bool isWriterTag(std::string_view text)
{
    return text.size() == tagDigits && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string temporaryNameOf(std::string_view name, std::string_view suffix)
{
    std::string temporary(name);
    temporary.append(temporaryInfix).append(suffix);
    return temporary;
}

// Accepts the form temporarySuffixOf builds: a tag, a dash, then exactly temporaryRandomSize
// letters or digits.
bool isTemporarySuffix(std::string_view suffix)
{
    const std::size_t dash = suffix.find('-');
    // Without a dash, find gives npos and npos + 1 wraps to 0, so substr stays in range; the test
    // for npos below then refuses the suffix.
    const std::string_view random = suffix.substr(dash + 1);
    return dash != std::string_view::npos && isWriterTag(suffix.substr(0, dash)) && random.size() == temporaryRandomSize
        && random.find_first_not_of(nameCharacters) == std::string_view::npos;
}

std::string temporarySuffixOf(std::string_view tag, std::span<const unsigned char, temporaryRandomSize> random)
{
    std::string suffix(tag);
    suffix += '-';
    // Byte 200 picks index 200 % 62 = 14, the letter 'O'.
    for (const unsigned char byte : random)
        suffix += nameCharacters[byte % nameCharacters.size()];
    return suffix;
}

std::string_view suffixOfTemporary(std::string_view temporary)
{
    // Searches from the end because the file's own name may contain the infix. A suffix of hex
    // digits, a dash and letters or digits has no dot, so the last match is the one
    // temporaryNameOf added.
    const std::size_t infix = temporary.rfind(temporaryInfix);
    return infix == std::string_view::npos ? std::string_view() : temporary.substr(infix + temporaryInfix.size());
}

// Matches a directory entry against one file and one writer. An empty tag matches the temporaries
// of any writer.
bool isTemporaryOf(std::string_view entry, std::string_view name, std::string_view tag)
{
    // The length is tested first, so the substr calls that follow cannot start past the end and
    // throw.
    if (entry.size() <= name.size() + temporaryInfix.size() || entry.substr(0, name.size()) != name
        || entry.substr(name.size(), temporaryInfix.size()) != temporaryInfix)
        return false;
    const std::string_view suffix = entry.substr(name.size() + temporaryInfix.size());
    return isTemporarySuffix(suffix) && suffix.substr(0, tag.size()) == tag;
}

MarkDigest::MarkDigest() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free)
{
    // A failed allocation or initialisation is remembered in failed_, and add() and finish() then
    // never touch the context.
    failed_ = !context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1;
}

bool MarkDigest::add(std::string_view bytes)
{
    // A failure is permanent: one piece that was not hashed would make the digest that of other
    // bytes.
    failed_ = failed_ || EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1;
    return !failed_;
}

std::string MarkDigest::finish()
{
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    std::string digest;
    if (!failed_ && EVP_DigestFinal_ex(context_.get(), bytes, &size) == 1)
        appendHex(digest, bytes, size);
    // A finalised context must not be used again, so any later add() fails and a second finish()
    // returns an empty string, the same sign as a failure.
    failed_ = true;
    return digest;
}

// length may be less than the file's size: the mark then covers only the leading bytes, while size
// and times describe the whole file.
ReadMark readMarkOf(const struct stat& info, off_t length, std::string digest)
{
    return {FileMark{info.st_dev, info.st_ino, length, std::move(digest)}, info.st_size, info.st_mtim, info.st_ctim};
}

// Compares metadata only, so it costs no read. The change time matters because a program can set a
// modification time back but not this one; it also moves on a mere chmod or rename, which
// therefore counts as changed.
bool stillAsRead(const ReadMark& read, const struct stat& info)
{
    return info.st_dev == read.mark.device && info.st_ino == read.mark.inode && info.st_size == read.size
        && sameTime(info.st_mtim, read.modified) && sameTime(info.st_ctim, read.changed);
}

// The digest covers the first length bytes only, which lets a mark still match after something is
// appended.
std::error_code markFile(int fd, const struct stat& info, off_t length, FileMark& mark)
{
    mark = FileMark{info.st_dev, info.st_ino, length, {}};
    return digestOf(fd, length, mark.digest);
}

std::error_code markWholeFile(const Directory& directory, const std::string& name, FileMark& mark)
{
    Descriptor file;
    struct stat info {};
    if (const std::error_code error = openRegularFile(directory, name, O_RDONLY, file, info))
        return error;
    return markFile(file.get(), info, info.st_size, mark);
}

// A mismatch is not an error: the return is empty and same is false. Callers must check the error
// first, then same.
std::error_code fileHasMark(int fd, const struct stat& info, const FileMark& mark, MarkMatch match, bool& same)
{
    same = false;
    const bool samePlace = info.st_dev == mark.device && info.st_ino == mark.inode;
    // Cheap refusals before any hashing. A longer file passes: with a mark of 100 bytes and a file
    // of 140, the first 100 are hashed and the other 40 ignored.
    if ((match == MarkMatch::PlaceAndBytes && !samePlace) || info.st_size < mark.length)
        return {};
    std::string digest;
    if (const std::error_code error = digestOf(fd, mark.length, digest))
        return error;
    same = digest == mark.digest;
    return {};
}

StepRecord readStepRecord(const Directory& directory, const std::string& name, std::size_t maxSize,
                          std::error_code damaged)
{
    StepRecord record;
    std::error_code unknown;
    if (presenceOf(directory, name, unknown) != Presence::Present)
        return record;
    record.present = true;
    // A record over maxSize cannot be in its format, so it gets the caller's own code for a
    // damaged record instead of EFBIG. Other read errors stay as they are, with present already
    // true.
    if ((record.error = readRegularFile(directory, name, maxSize, record.content)) == std::errc::file_too_large)
        record.error = damaged;
    return record;
}

std::error_code removeStepRecord(const Directory& directory, const std::string& name)
{
    if (::unlinkat(directory.fd(), name.c_str(), 0) != 0)
        return lastError();
    // Without this a power cut could bring the removed record back, and a finished step would look
    // unfinished.
    directory.sync();
    return {};
}

void appendWriterLine(std::string& content, std::string_view tag)
{
    content.append(writerField).append(tag).push_back('\n');
}

// The line is already taken from text when its tag is refused, so after false the rest should not
// be parsed further.
bool takeWriterLine(std::string_view& text, std::string& writer)
{
    return takeField(text, writerField, writer) && isWriterTag(writer);
}

// Writes four lines in the order takeMarkLines reads them. The prefix lets one record hold several
// marks.
void appendMarkLines(std::string& content, std::string_view prefix, const FileMark& mark)
{
    const std::pair<std::string_view, std::string> fields[] = {{"device=", std::to_string(mark.device)},
                                                              {"inode=", std::to_string(mark.inode)},
                                                              {"length=", std::to_string(mark.length)},
                                                              {"digest=", mark.digest}};
    for (const auto& [field, value] : fields)
        content.append(prefix).append(field).append(value).push_back('\n');
}

// The fields must come in exactly this order, and the first failure stops the reading. On false,
// text and mark may be partly changed, so neither should be used.
bool takeMarkLines(std::string_view& text, std::string_view prefix, FileMark& mark)
{
    const std::string start(prefix);
    std::string device, inode, length;
    // Numbers are parsed only once all four lines are there. The digest must be 64 lower-case
    // digits, two for each of SHA-256's 32 bytes, since fileHasMark compares it as text.
    return takeField(text, start + "device=", device) && takeField(text, start + "inode=", inode)
        && takeField(text, start + "length=", length) && takeField(text, start + "digest=", mark.digest)
        && parseNumber(device, mark.device) && parseNumber(inode, mark.inode) && parseNumber(length, mark.length)
        && mark.digest.size() == 64 && mark.digest.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Takes one line from the front of text, and leaves text and value alone when the field does not
// match or the line has no LF, as in a record cut short.
bool takeField(std::string_view& text, std::string_view field, std::string& value)
{
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || text.substr(0, field.size()) != field)
        return false;
    // For "writer=0a1b2c3d" and its LF, the field is 7 long and end is 15, so 8 characters are the
    // value and 16 are removed. Field names hold no LF, so a match means end is not before the
    // field's end.
    value = text.substr(field.size(), end - field.size());
    text.remove_prefix(end + 1);
    return true;
}

} // namespace vault
