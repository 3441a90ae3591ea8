#pragma once
// Containers for secrets: their heap storage is wiped before it goes back to the
// heap, and a SecureString also wipes the short text kept inside the object itself.
// Where the system allows, the pages that hold a secret are locked in memory (never
// swapped) and left out of core dumps. Vault keys live in one page of their own,
// locked from the process's start (protectProcess), before the secrets of a large
// store can use up the memory-lock limit (RLIMIT_MEMLOCK, 8 MB by default: about
// 38,000 entries); a refusal to lock that page is reported. What stays unprotected:
// a refused lock of any other secret's page is not an error, and the page may then
// be swapped; the short text inside a SecureString object lives wherever the object
// does (a stack frame, a QList), like the secrets Qt holds in its widgets and
// QStrings; and the pages stay locked and out of dumps after the secret is freed,
// since another secret may share them and locks are not counted. Core dumps are
// refused for the whole process anyway (protectProcess()); this guards the secrets
// should that ever fail.

#include <openssl/crypto.h>

#include <array>
#include <cstddef>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace vault {

// Locks the pages holding `size` bytes at `data` in memory and leaves them out of
// core dumps, as far as the system allows; a refusal is not an error.
void keepOutOfSwapAndDumps(const void* data, std::size_t size) noexcept;
// The same, for the allocator's many small secrets: a single page among those done
// lately is not asked for again.
void keepOutOfSwapAndDumpsUnlessRecent(const void* data, std::size_t size) noexcept;

using KeyBytes = std::array<unsigned char, 32>;

// Maps the page that holds every vault key, locks it in memory and leaves it out of
// core dumps, once; afterwards only says how that went. The error is why the system
// refused the lock (the page is then used unlocked).
[[nodiscard]] std::error_code reserveKeyPage() noexcept;
// A free place for one key in that page (or, should all be taken, on the heap, done
// as any secret is), and its return.
[[nodiscard]] KeyBytes& takeKeySlot();
void giveBackKeySlot(KeyBytes& slot) noexcept;

template <class T>
struct CleansingAllocator {
    using value_type = T;

    CleansingAllocator() noexcept = default;
    template <class U>
    CleansingAllocator(const CleansingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        T* p = static_cast<T*>(::operator new(n * sizeof(T)));
        keepOutOfSwapAndDumpsUnlessRecent(p, n * sizeof(T));
        return p;
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        OPENSSL_cleanse(p, n * sizeof(T));
        ::operator delete(p);
    }

    template <class U>
    bool operator==(const CleansingAllocator<U>&) const noexcept { return true; }
};

using CleansingString = std::basic_string<char, std::char_traits<char>, CleansingAllocator<char>>;

// A string for secrets. Texts of up to 15 characters live inside the string object
// (the short-string buffer), where the allocator never sees them: the destructor
// wipes that buffer too. A moved-from string is wiped when it is destroyed.
class SecureString : public CleansingString {
public:
    using CleansingString::CleansingString;
    SecureString() = default;
    SecureString(const SecureString&) = default;
    SecureString(SecureString&&) noexcept = default;
    SecureString& operator=(const SecureString&) = default;
    SecureString& operator=(SecureString&&) noexcept = default;
    // data() always has capacity() + 1 writable bytes, the terminator's included.
    ~SecureString() { OPENSSL_cleanse(data(), capacity() + 1); }
};
using SecureBytes = std::vector<unsigned char, CleansingAllocator<unsigned char>>;

// The 32-byte AES-256 key derived from the master password, in the key page; wiped
// on destruction. Copies hold their own slot.
struct VaultKey {
    KeyBytes& bytes;

    VaultKey() : bytes(takeKeySlot()) {}
    VaultKey(const VaultKey& other) : bytes(takeKeySlot()) { bytes = other.bytes; }
    VaultKey& operator=(const VaultKey& other)
    {
        bytes = other.bytes;
        return *this;
    }
    ~VaultKey()
    {
        OPENSSL_cleanse(bytes.data(), bytes.size());
        giveBackKeySlot(bytes);
    }
};

} // namespace vault
