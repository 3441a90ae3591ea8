/*
 * Spreads independent pieces of work over short-lived threads while the caller's own thread takes
 * a share.
 */
#include "vault/parallel.h"

#include <system_error>
#include <thread>
#include <vector>

namespace vault {

void runAtOnce(std::initializer_list<std::function<void()>> works)
{
    std::vector<std::jthread> threads;
    const std::function<void()>* first = nullptr;
    for (const std::function<void()>& work : works) {
        if (!first) {
            first = &work;
            continue;
        }
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            work();
        }
    }
    // Left until last, because running it inside the loop would delay starting the others.
    if (first)
        (*first)();
} // the threads join as they go out of scope

} // namespace vault
