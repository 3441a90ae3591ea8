#include "vault/secure.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace vault {

namespace {

struct PageSpan {
    std::uintptr_t start;
    std::uintptr_t end;
};

std::uintptr_t pageSize()
{
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

PageSpan pagesOf(const void* data, std::size_t size)
{
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    return {first & ~(pageSize() - 1), (first + size + pageSize() - 1) & ~(pageSize() - 1)};
}

void lockAndHide(PageSpan pages)
{
    void* const start = reinterpret_cast<void*>(pages.start);
    // Both may be refused (a memory-lock limit, a kernel without the advice): the
    // secret is then kept as any other memory, and still wiped when freed.
    static_cast<void>(::madvise(start, pages.end - pages.start, MADV_DONTDUMP));
    static_cast<void>(::mlock(start, pages.end - pages.start));
}

} // namespace

void keepOutOfSwapAndDumps(const void* data, std::size_t size) noexcept
{
    if (size != 0)
        lockAndHide(pagesOf(data, size));
}

void keepOutOfSwapAndDumpsOnce(const void* data, std::size_t size) noexcept
{
    if (size == 0)
        return;
    const PageSpan pages = pagesOf(data, size);
    // Most secrets are small and share pages: a page done lately is not asked for
    // again, or opening a large store would take three times as long. A fixed
    // table, not a growing set, so that keeping a secret allocates nothing. A heap
    // page given back to the system and mapped anew may then go without, which is
    // why the vault key, made once per unlock, is always done.
    static std::array<std::uintptr_t, 1024> recentPages {};
    if (pages.end - pages.start == pageSize()) {
        std::uintptr_t& recent = recentPages[pages.start / pageSize() % recentPages.size()];
        if (recent == pages.start)
            return;
        recent = pages.start;
    }
    lockAndHide(pages);
}

} // namespace vault
