/*
 * Boils a machine and a directory down to a short tag, and recognises text of that shape. The
 * machine's ID, the inode and the birth time are joined with colons and hashed, and the first
 * bytes of the digest become the tag. The same inputs give the same tag, so a later run can know
 * its own files by it.
 */
#include "vault/writer_tag.h"

#include "vault/codec.h"

#include <openssl/sha.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace vault {

namespace {

constexpr std::size_t tagDigits = 8;

std::string machineId()
{
    std::string id;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
        if (std::getline(std::ifstream(path), id) && !id.empty())
            return id;
    // The size passed is one less than the array, so the last byte stays zero and ends a truncated
    // name.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

} // namespace

std::string writerTag(const Directory& directory)
{
    // The birth time tells apart directories of one inode number on two file systems (each one's root, say).
    struct statx info {};
    ::statx(directory.fd(), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info);
    const std::string birth = (info.stx_mask & STATX_BTIME) != 0
        ? std::to_string(info.stx_btime.tv_sec) + '.' + std::to_string(info.stx_btime.tv_nsec)
        : std::string();
    const std::string identity = machineId() + ':' + std::to_string(info.stx_ino) + ':' + birth;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(identity.data()), identity.size(), digest);
    std::string tag;
    // Two digits to a byte: 4 bytes of the digest make the 8 digits.
    appendHex(tag, digest, tagDigits / 2);
    return tag;
}

bool isWriterTag(std::string_view text)
{
    return text.size() == tagDigits && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

} // namespace vault
