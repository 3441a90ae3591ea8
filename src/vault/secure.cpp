#include "vault/secure.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <unordered_set>

namespace vault {

void keepOutOfSwapAndDumps(const void* data, std::size_t size) noexcept
{
    if (size == 0)
        return;
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(pageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size + pageSize - 1) & ~(pageSize - 1);
    // Most secrets are small and share pages: a page once done is not asked for
    // again, or opening a large store would take three times as long. (A heap page
    // given back to the system and mapped anew would then go without; the process
    // is kept out of core dumps as a whole anyway.) Larger buffers are always done.
    static std::unordered_set<std::uintptr_t> donePages;
    const bool onePage = end - start == pageSize;
    if (onePage && donePages.count(start) != 0)
        return;
    if (onePage)
        donePages.insert(start);
    void* const pages = reinterpret_cast<void*>(start);
    // Both may be refused (a memory-lock limit, a kernel without the advice): the
    // secret is then kept as any other memory, and still wiped when freed.
    static_cast<void>(::madvise(pages, end - start, MADV_DONTDUMP));
    static_cast<void>(::mlock(pages, end - start));
}

} // namespace vault
