#pragma once
// Memory for the merge's tables of a large store's lines (ends, lengths, hashes):
// in 2 MiB pages where the system grants them (transparent huge pages asked for
// with madvise), since on a virtual machine the first touch of each 4 KiB page
// can cost more than the table's own work. Smaller tables come from the heap.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace housekeeping {

template <class T>
struct LargeTableAllocator {
    using value_type = T;
    static constexpr std::size_t hugePage = std::size_t{2} << 20;

    LargeTableAllocator() = default;
    template <class U>
    LargeTableAllocator(const LargeTableAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < hugePage)
            return std::allocator<T>().allocate(count);
        // One page more than asked, so that the table can start on a page boundary.
        const std::size_t length = pagesFor(bytes);
        void* mapped = ::mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + hugePage - 1) & ~(hugePage - 1);
        if (aligned > start)
            ::munmap(mapped, aligned - start);
        if (const std::size_t after = start + hugePage - aligned; after > 0)
            ::munmap(reinterpret_cast<void*>(aligned + length), after);
        ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE); // a hint: 4 KiB pages otherwise
        return reinterpret_cast<T*>(aligned);
    }

    void deallocate(T* table, std::size_t count) noexcept
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < hugePage)
            std::allocator<T>().deallocate(table, count);
        else
            ::munmap(table, pagesFor(bytes));
    }

    template <class U>
    bool operator==(const LargeTableAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static std::size_t pagesFor(std::size_t bytes) { return (bytes + hugePage - 1) & ~(hugePage - 1); }
};

template <class T>
using LargeTable = std::vector<T, LargeTableAllocator<T>>;
using LargeText = std::basic_string<char, std::char_traits<char>, LargeTableAllocator<char>>;

} // namespace housekeeping
