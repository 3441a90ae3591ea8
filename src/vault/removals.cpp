// Invariant: the list is only ever appended to, under its own lock, each new line
// synced before the writer reports success; nothing here removes a line of it.
#include "vault/removals.h"

#include "files/conflict_copies.h"
#include "files/errors.h"
#include "files/hex.h"
#include "files/write_policy.h"
#include "vault/store_file.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vault {

namespace {

constexpr std::size_t digestDigits = 64;
// A list of a million removals; anything larger is not one.
constexpr std::size_t maxListSize = 1'000'000 * (digestDigits + 1);

bool isRemoval(std::string_view line)
{
    return line.size() == digestDigits && line.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Calls `take` with each line of `content` in the list's form.
template <class Take>
void forEachRemoval(std::string_view content, Take&& take)
{
    for (std::size_t start = 0, end = 0; (end = content.find('\n', start)) != std::string_view::npos; start = end + 1)
        if (const std::string_view line = content.substr(start, end - start); isRemoval(line))
            take(line);
}

// Reads `name` in `directory` whole; a file that is not there is empty.
std::error_code readList(const Directory& directory, const std::string& name, std::string& content)
{
    const std::error_code error = readRegularFile(directory, name, maxListSize, content);
    return error == std::errc::no_such_file_or_directory ? std::error_code{} : error;
}

// Opens the list for appending, creating it (never through a link) when it is not there.
std::error_code openList(const FileLocation& list, Descriptor& file)
{
    struct stat info {};
    std::error_code error = openRegularFile(list.directory, list.name, O_RDWR, file, info);
    if (error != std::errc::no_such_file_or_directory)
        return error ? error : checkWritable(info);
    file.reset(::openat(list.directory.fd(), list.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        privateFileMode));
    if (file.get() < 0)
        return lastError(); // EEXIST: another writer made it meanwhile
    list.directory.sync();
    return {};
}

// Whether the name still leads to the open file: another writer may have replaced it before the lock was ours.
bool stillNamed(const FileLocation& list, int fd)
{
    struct stat named {};
    struct stat open {};
    return ::fstatat(list.directory.fd(), list.name.c_str(), &named, 0) == 0 && ::fstat(fd, &open) == 0
        && named.st_ino == open.st_ino && named.st_dev == open.st_dev;
}

// Appends to the open list, locked, those of `removals` it lacks, synced.
std::error_code appendMissing(int fd, const std::vector<std::string>& removals)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return lastError();
    SecureString content;
    if (std::error_code error = readWhole(fd, static_cast<std::size_t>(info.st_size), content))
        return error;
    std::unordered_set<std::string_view> known;
    forEachRemoval(content, [&](std::string_view line) { known.insert(line); });
    // After a torn last line, the first new one starts a line of its own.
    std::string added = content.empty() || content.back() == '\n' ? "" : "\n";
    const std::size_t start = added.size();
    for (const std::string& removal : removals)
        if (known.insert(removal).second)
            added.append(removal).push_back('\n');
    if (added.size() == start)
        return {};
    if (std::error_code error = writeAt(fd, added, info.st_size))
        return error;
    return ::fsync(fd) == 0 ? std::error_code{} : lastError();
}

// Fetched once: SHA256() looks the digest up at every call, under a lock a scan's threads share.
const EVP_MD* sha256()
{
    static EVP_MD* const digest = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return digest;
}

FileLocation listLocation(const Directory& directory, std::error_code& error)
{
    FileLocation list = locateFile(directory, storeName);
    error = list.error;
    list.name.append(removalsSuffix);
    return list;
}

} // namespace

std::string removalOf(std::string_view line)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    if (!sha256() || EVP_Digest(line.data(), line.size(), digest, nullptr, sha256(), nullptr) != 1)
        SHA256(reinterpret_cast<const unsigned char*>(line.data()), line.size(), digest);
    std::string text;
    appendHex(text, digest, sizeof digest);
    return text;
}

RemovalFinder::RemovalFinder(const std::unordered_set<std::string>& removals) : context_(EVP_MD_CTX_new())
{
    static_assert(std::tuple_size_v<decltype(digests_)::value_type> == SHA256_DIGEST_LENGTH);
    digests_.reserve(removals.size());
    for (const std::string& removal : removals)
        if (isRemoval(removal) && !decodeHex(removal, digests_.emplace_back().data()))
            digests_.pop_back();
    std::sort(digests_.begin(), digests_.end());
}

RemovalFinder::~RemovalFinder() { EVP_MD_CTX_free(context_); }

std::optional<std::string> RemovalFinder::find(std::string_view line)
{
    if (digests_.empty())
        return std::nullopt;
    decltype(digests_)::value_type digest;
    unsigned int size = 0;
    if (!context_ || !sha256() || EVP_DigestInit_ex2(context_, sha256(), nullptr) != 1
        || EVP_DigestUpdate(context_, line.data(), line.size()) != 1 || EVP_DigestFinal_ex(context_, digest.data(), &size) != 1)
        SHA256(reinterpret_cast<const unsigned char*>(line.data()), line.size(), digest.data());
    if (!std::binary_search(digests_.begin(), digests_.end(), digest))
        return std::nullopt;
    std::string text;
    appendHex(text, digest.data(), digest.size());
    return text;
}

std::string removalsListName(const Directory& directory)
{
    std::error_code unused;
    return listLocation(directory, unused).name;
}

Removals readRemovals(const Directory& directory)
{
    Removals result;
    const FileLocation list = listLocation(directory, result.error);
    result.listName = list.name;
    std::string content;
    if (result.error || (result.error = readList(list.directory, list.name, content)))
        return result;
    forEachRemoval(content, [&](std::string_view line) { result.lines.emplace(line); });
    const ConflictCopies copies = findConflictCopies(list.directory, list.name);
    if ((result.error = copies.error))
        return result;
    for (const std::string& copy : copies.files) {
        if ((result.error = readList(list.directory, copy, content)))
            return result;
        forEachRemoval(content, [&](std::string_view line) {
            if (result.lines.emplace(line).second)
                result.missing.emplace_back(line);
        });
        result.copies.push_back(copy);
    }
    return result;
}

std::error_code addRemovals(const Directory& directory, const std::vector<std::string>& removals)
{
    if (removals.empty())
        return {};
    std::error_code error;
    const FileLocation list = listLocation(directory, error);
    if (error)
        return error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        Descriptor file;
        if ((error = openList(list, file)) == std::errc::file_exists)
            continue;
        if (error)
            return error;
        const FileLock lock(file.get(), LOCK_EX);
        if (lock.error())
            return lock.error();
        if (stillNamed(list, file.get()))
            return appendMissing(file.get(), removals);
    }
    return std::make_error_code(std::errc::resource_unavailable_try_again);
}

} // namespace vault
