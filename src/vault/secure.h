#pragma once
// Containers for secrets: their storage is wiped before it goes back to the heap.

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

using SecureString = std::basic_string<char, std::char_traits<char>, CleansingAllocator<char>>;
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
