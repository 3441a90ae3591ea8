#pragma once
// Containers for secrets: their heap storage is wiped before it goes back to the
// heap, and a SecureString also wipes the short text kept inside the object itself.

#include <openssl/crypto.h>

#include <array>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace vault {

template <class T>
struct CleansingAllocator {
    using value_type = T;

    CleansingAllocator() noexcept = default;
    template <class U>
    CleansingAllocator(const CleansingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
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

    VaultKey() = default;
    VaultKey(const VaultKey&) = default;
    VaultKey& operator=(const VaultKey&) = default;
    ~VaultKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

} // namespace vault
