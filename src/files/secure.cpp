#include "files/secure.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <cstdint>
#include <mutex>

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

// Both may be refused (a memory-lock limit, a kernel without the advice): the
// secret is then kept as any other memory, and still wiped when freed. The
// lock's refusal is returned.
std::error_code lockAndHide(PageSpan pages)
{
    void* const start = reinterpret_cast<void*>(pages.start);
    static_cast<void>(::madvise(start, pages.end - pages.start, MADV_DONTDUMP));
    return ::mlock(start, pages.end - pages.start) == 0 ? std::error_code{} : std::error_code{errno, std::generic_category()};
}

// The page of vault keys: 128 slots of 32 bytes, 4 KB, the smallest page there is.
class KeyPage {
public:
    static KeyPage& instance()
    {
        static KeyPage page;
        return page;
    }

    std::error_code lockError() const { return lockError_; }

    KeyBytes& take()
    {
        {
            const std::lock_guard guard(mutex_);
            for (std::size_t i = 0; slots_ && i < slotCount; ++i)
                if (!taken_[i]) {
                    taken_[i] = true;
                    return slots_[i];
                }
        }
        // More keys at once than anyone holds: kept as any other secret is.
        auto* spare = new KeyBytes{};
        keepOutOfSwapAndDumps(spare->data(), spare->size());
        return *spare;
    }

    void giveBack(KeyBytes& slot) noexcept
    {
        if (slots_ && &slot >= slots_ && &slot < slots_ + slotCount) {
            const std::lock_guard guard(mutex_);
            taken_[static_cast<std::size_t>(&slot - slots_)] = false;
            return;
        }
        delete &slot;
    }

private:
    static constexpr std::size_t slotCount = 128;

    KeyPage()
    {
        void* page = ::mmap(nullptr, slotCount * sizeof(KeyBytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                            -1, 0);
        if (page == MAP_FAILED) {
            lockError_ = {errno, std::generic_category()};
            return;
        }
        slots_ = static_cast<KeyBytes*>(page);
        lockError_ = lockAndHide(pagesOf(page, slotCount * sizeof(KeyBytes)));
    }

    std::mutex mutex_;
    KeyBytes* slots_ = nullptr;
    std::bitset<slotCount> taken_;
    std::error_code lockError_;
};

} // namespace

void keepOutOfSwapAndDumps(const void* data, std::size_t size) noexcept
{
    if (size != 0)
        static_cast<void>(lockAndHide(pagesOf(data, size)));
}

void keepOutOfSwapAndDumpsUnlessRecent(const void* data, std::size_t size) noexcept
{
    if (size == 0)
        return;
    const PageSpan pages = pagesOf(data, size);
    // Most secrets are small and share pages: a page done lately is not asked for
    // again, or opening a large store would take three times as long. A fixed
    // table, not a growing set, so that keeping a secret allocates nothing. A heap
    // page given back to the system and mapped anew may then go without, which is
    // why vault keys have a page of their own. Atomic: threads that decode the halves
    // of a store at once allocate secrets together.
    static std::array<std::atomic<std::uintptr_t>, 1024> recentPages {};
    if (pages.end - pages.start == pageSize()) {
        std::atomic<std::uintptr_t>& recent = recentPages[pages.start / pageSize() % recentPages.size()];
        if (recent.exchange(pages.start, std::memory_order_relaxed) == pages.start)
            return;
    }
    static_cast<void>(lockAndHide(pages));
}

std::error_code reserveKeyPage() noexcept { return KeyPage::instance().lockError(); }

KeyBytes& takeKeySlot() { return KeyPage::instance().take(); }

void giveBackKeySlot(KeyBytes& slot) noexcept { KeyPage::instance().giveBack(slot); }

} // namespace vault
