#pragma once
// Containers for secrets: their heap storage is wiped before it goes back to the
// heap, and a SecureString also wipes the short text kept inside the object itself.
// Where the system allows, the pages that hold a secret are locked in memory (never
// swapped) and left out of core dumps. What stays unprotected: a failed lock
// (RLIMIT_MEMLOCK) is ignored, and the pages may then be swapped; the short text
// inside a SecureString object lives wherever the object does (a stack frame, a
// QList), like the secrets Qt holds in its widgets and QStrings; and the pages stay
// locked and out of dumps after the secret is freed, since another secret may share
// them and locks are not counted. Core dumps are refused for the whole process anyway
// (protectProcess()); this guards the secrets should that ever fail.

#include <openssl/crypto.h>

#include <array>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace vault {

// Locks the pages holding `size` bytes at `data` in memory and leaves them out of
// core dumps, as far as the system allows; a refusal is not an error.
void keepOutOfSwapAndDumps(const void* data, std::size_t size) noexcept;
// The same, for the allocator's many small secrets: a single page already done
// is not asked for again.
void keepOutOfSwapAndDumpsOnce(const void* data, std::size_t size) noexcept;

template <class T>
struct CleansingAllocator {
    using value_type = T;

    CleansingAllocator() noexcept = default;
    template <class U>
    CleansingAllocator(const CleansingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        T* p = static_cast<T*>(::operator new(n * sizeof(T)));
        keepOutOfSwapAndDumpsOnce(p, n * sizeof(T));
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

// The 32-byte AES-256 key derived from the master password; wiped on destruction.
struct VaultKey {
    std::array<unsigned char, 32> bytes{};

    VaultKey() { keepOutOfSwapAndDumps(bytes.data(), bytes.size()); }
    VaultKey(const VaultKey& other) : bytes(other.bytes) { keepOutOfSwapAndDumps(bytes.data(), bytes.size()); }
    VaultKey& operator=(const VaultKey&) = default;
    ~VaultKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

} // namespace vault
