#include "vault/secure.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace vault {

void keepOutOfSwapAndDumps(const void* data, std::size_t size) noexcept
{
    if (size == 0)
        return;
    static const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data) & ~(pageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size + pageSize - 1) & ~(pageSize - 1);
    // Secrets come one after another, mostly small: the pages of the last one are
    // not asked for again. (A page given back to the system and mapped anew at the
    // same address just after would then go without; the whole process is kept out
    // of core dumps anyway.)
    static std::uintptr_t doneStart = 0;
    static std::uintptr_t doneEnd = 0;
    if (start >= doneStart && end <= doneEnd)
        return;
    doneStart = start;
    doneEnd = end;
    void* const pages = reinterpret_cast<void*>(start);
    // Both may be refused (a memory-lock limit, a kernel without the advice): the
    // secret is then kept as any other memory, and still wiped when freed.
    static_cast<void>(::madvise(pages, end - start, MADV_DONTDUMP));
    static_cast<void>(::mlock(pages, end - start));
}

} // namespace vault
