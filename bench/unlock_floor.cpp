// unlock-floor DIR: the least an unlock can do, as one plain loop, the reference
// for "vault-bench unlock": reads the key file and checks the master password
// (one line of standard input), reads the store a megabyte at a time, and for
// every line undoes the hex and the Base64 inside it in one pass, two hex digits
// at a time through a 65,536-entry table, with the ASCII check folded in; finds
// the separators with memchr, decrypts with AES-256-GCM into one reused buffer
// and copies the pieces into the entry. A store with any damaged line is refused
// whole, without saying why. Prints the number of entries.

#include "files/hex.h"
#include "vault/key_file.h"
#include "vault/record.h"
#include "vault/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string readWhole(const std::filesystem::path& path)
{
    std::string content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return content;
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    content.resize(done);
    return content;
}

constexpr std::uint16_t bad = 0x100;

// For two characters (the first in the low byte): the byte two hex digits spell,
// or `bad`; and the Base64 value of that byte, or `bad` for "=" and anything else.
struct Tables {
    std::array<std::uint16_t, 65536> byte;
    std::array<std::uint16_t, 65536> sextet;
};

std::unique_ptr<Tables> makeTables()
{
    static constexpr std::string_view hexDigits = "0123456789abcdef0123456789ABCDEF";
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto tables = std::make_unique<Tables>();
    tables->byte.fill(bad);
    tables->sextet.fill(bad);
    for (std::size_t high = 0; high < hexDigits.size(); ++high)
        for (std::size_t low = 0; low < hexDigits.size(); ++low) {
            const auto index = static_cast<std::size_t>(static_cast<unsigned char>(hexDigits[high])
                                                        | static_cast<unsigned char>(hexDigits[low]) << 8);
            const std::size_t byte = (high % 16) << 4 | (low % 16);
            tables->byte[index] = static_cast<std::uint16_t>(byte);
            const std::size_t at = alphabet.find(static_cast<char>(byte));
            if (at != std::string_view::npos)
                tables->sextet[index] = static_cast<std::uint16_t>(at);
        }
    return tables;
}

inline std::size_t pair(const char* at)
{
    return static_cast<unsigned char>(at[0]) | static_cast<std::size_t>(static_cast<unsigned char>(at[1])) << 8;
}

bool decodeHex(const Tables& tables, std::string_view hex, unsigned char* out)
{
    std::uint16_t flags = hex.size() % 2 != 0 ? bad : 0;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const std::uint16_t byte = tables.byte[pair(hex.data() + i)];
        flags |= byte;
        *out++ = static_cast<unsigned char>(byte);
    }
    return (flags & bad) == 0;
}

inline std::uint32_t triple(const Tables& tables, const char* at, std::uint32_t& flags)
{
    const std::uint32_t a = tables.sextet[pair(at)], b = tables.sextet[pair(at + 2)],
                        c = tables.sextet[pair(at + 4)], d = tables.sextet[pair(at + 6)];
    flags |= a | b | c | d;
    return a << 18 | b << 12 | c << 6 | d;
}

// Hex of strict Base64 of ASCII text into `out`; the text's size, or -1.
long decodeLine(const Tables& tables, std::string_view line, unsigned char* out)
{
    if (line.empty() || line.size() % 8 != 0)
        return -1;
    std::uint32_t flags = 0;
    std::uint32_t high = 0;
    const char* at = line.data();
    const char* const last = line.data() + line.size() - 8;
    for (; at < last; at += 8, out += 3) {
        const std::uint32_t bytes = triple(tables, at, flags);
        high |= bytes;
        out[0] = static_cast<unsigned char>(bytes >> 16);
        out[1] = static_cast<unsigned char>(bytes >> 8);
        out[2] = static_cast<unsigned char>(bytes);
    }
    // The last group: "=" in the last one or two places stands for nothing.
    char group[8];
    std::memcpy(group, last, 8);
    std::size_t padding = 0;
    for (std::size_t place = 6; padding < 2 && tables.byte[pair(group + place)] == '='; place -= 2, ++padding)
        std::memcpy(group + place, "41", 2); // "A", of value 0
    const std::uint32_t bytes = triple(tables, group, flags) & (0xffffffu << (8 * padding));
    high |= bytes;
    out[0] = static_cast<unsigned char>(bytes >> 16);
    out[1] = static_cast<unsigned char>(bytes >> 8);
    out[2] = static_cast<unsigned char>(bytes);
    if ((flags & bad) != 0 || (high & 0x808080u) != 0)
        return -1;
    return static_cast<long>(line.size() / 8 * 3 - padding);
}

// The text up to the next separator, which it removes with it; `found` says whether there was one.
std::string_view nextPiece(std::string_view& text, std::string_view separator, bool& found)
{
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    const char* match = nullptr;
    while (match == nullptr && static_cast<std::size_t>(end - at) >= separator.size()) {
        const auto* candidate = static_cast<const char*>(
            std::memchr(at, separator[0], static_cast<std::size_t>(end - at) - separator.size() + 1));
        if (candidate == nullptr)
            break;
        if (std::memcmp(candidate, separator.data(), separator.size()) == 0)
            match = candidate;
        at = candidate + 1;
    }
    found = match != nullptr;
    if (!found) {
        const std::string_view piece = text;
        text = {};
        return piece;
    }
    const auto size = static_cast<std::size_t>(match - text.data());
    const std::string_view piece = text.substr(0, size);
    text.remove_prefix(size + separator.size());
    return piece;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: unlock-floor DIR\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::string password;
    std::getline(std::cin, password);

    const std::string keyFile = readWhole(directory / vault::keyFileName);
    const auto lines = vault::parseKeyFile(keyFile);
    if (!lines)
        return 1;
    const vault::VaultKey key = vault::deriveKey(password, lines->salt);
    if (vault::makeVerifier(key) != lines->verifier) {
        std::printf("mismatch\n");
        return 1;
    }

    const int store = ::open((directory / vault::storeFileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (store < 0)
        return 1;
    const std::unique_ptr<Tables> tables = makeTables();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, key.bytes.data(), nullptr);
    vault::Entries entries;
    std::vector<unsigned char> text;
    std::vector<unsigned char> sealed;
    vault::SecureBytes plain;
    std::string separator;
    // Read a megabyte at a time into one buffer; a line cut by the end of the buffer moves to its front.
    std::vector<char> buffer(1 << 20);
    std::size_t filled = 0;
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(2 * buffer.size());
        const ssize_t n = ::read(store, buffer.data() + filled, buffer.size() - filled);
        if (n < 0)
            return 1;
        if (n == 0)
            break;
        const std::size_t end = filled + static_cast<std::size_t>(n);
        std::size_t start = 0;
        while (const void* lf = std::memchr(buffer.data() + filled, '\n', end - filled)) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer.data());
            const std::string_view line(buffer.data() + start, at - start);
            start = at + 1;
            filled = start;
            text.resize(line.size() / 8 * 3);
            const long textSize = decodeLine(*tables, line, text.data());
            if (textSize < 0)
                return 1;
            std::string_view rest(reinterpret_cast<const char*>(text.data()), static_cast<std::size_t>(textSize));
            bool afterSalt = false;
            bool afterNonce = false;
            bool unused = false;
            const std::string_view salt = nextPiece(rest, vault::recordSeparator, afterSalt);
            const std::string_view nonceHex = nextPiece(rest, vault::recordSeparator, afterNonce);
            const std::string_view sealedHex = nextPiece(rest, vault::recordSeparator, unused);
            unsigned char nonce[vault::nonceSize];
            sealed.resize(sealedHex.size() / 2);
            if (!afterSalt || !afterNonce || nonceHex.size() != 2 * vault::nonceSize || !decodeHex(*tables, nonceHex, nonce)
                || !decodeHex(*tables, sealedHex, sealed.data()) || sealed.size() < vault::tagSize)
                return 1;

            const std::size_t cipherSize = sealed.size() - vault::tagSize;
            plain.resize(cipherSize);
            int written = 0;
            int finalWritten = 0;
            if (EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, nonce) != 1
                || EVP_DecryptUpdate(context, plain.data(), &written, sealed.data(), static_cast<int>(cipherSize)) != 1
                || EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, vault::tagSize, sealed.data() + cipherSize) != 1
                || EVP_DecryptFinal_ex(context, plain.data() + written, &finalWritten) != 1)
                return 1;
            unsigned char highBits = 0;
            for (const unsigned char c : plain)
                highBits |= c;
            if (highBits & 0x80)
                return 1;

            separator.assign("||").append(salt).append("||");
            std::string_view remaining(reinterpret_cast<const char*>(plain.data()), plain.size());
            vault::Pieces& pieces = entries.emplace_back();
            pieces.reserve(3);
            for (bool more = true; more;)
                pieces.emplace_back(nextPiece(remaining, separator, more));
        }
        std::memmove(buffer.data(), buffer.data() + start, end - start);
        filled = end - start;
    }
    ::close(store);
    EVP_CIPHER_CTX_free(context);
    std::printf("entries=%zu\n", entries.size());
    return 0;
}
