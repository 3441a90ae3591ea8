// breach-bench LIST [LOOKUPS] [--cold]
// Looks LOOKUPS random hashes (1000 by default, from a fixed seed) up in the
// breach list LIST and prints the time and the reads of the file per lookup,
// beside the reads a binary search over windows of the same size would make.
// With --cold the list is first dropped from the page cache (posix_fadvise),
// so every read the search makes goes to the disk.

#include "breach_list/breach_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool cold = std::erase(arguments, "--cold") > 0;
    if (arguments.empty() || arguments.size() > 2) {
        std::fprintf(stderr, "usage: breach-bench LIST [LOOKUPS] [--cold]\n");
        return 2;
    }
    const std::size_t lookups = arguments.size() == 2 ? std::stoul(arguments[1]) : 1000;
    breach_list::Fault fault;
    auto list = breach_list::BreachList::open(vault::Directory("."), arguments[0], fault);
    if (!list) {
        std::fprintf(stderr, "not a breach list (fault %d at byte %llu)\n", static_cast<int>(fault.kind),
                     static_cast<unsigned long long>(fault.offset));
        return 1;
    }
    if (cold) {
        const int fd = ::open(arguments[0].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
            std::perror("posix_fadvise");
            return 1;
        }
        ::close(fd);
    }
    std::mt19937_64 engine(7);
    std::vector<std::string> hashes;
    for (std::size_t i = 0; i < lookups; ++i) {
        std::string hash;
        while (hash.size() < breach_list::hashDigits)
            hash += "0123456789ABCDEF"[engine() % 16];
        hashes.push_back(hash);
    }
    const std::uint64_t readsBefore = list->reads();
    std::uint64_t most = 0;
    std::size_t listed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& hash : hashes) {
        const std::uint64_t before = list->reads();
        const breach_list::Lookup lookup = list->lookup(hash);
        if (lookup.fault) {
            std::fprintf(stderr, "lookup failed (fault %d at byte %llu)\n", static_cast<int>(lookup.fault.kind),
                         static_cast<unsigned long long>(lookup.fault.offset));
            return 1;
        }
        listed += lookup.listed;
        most = std::max(most, list->reads() - before);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double windows = std::ceil(std::log2(static_cast<double>(list->size()) / breach_list::windowSize));
    std::printf("bytes=%llu lookups=%zu listed=%zu cache=%s us_per_lookup=%.2f reads_per_lookup=%.3f most_reads=%llu "
                "binary_search_reads=%.0f\n",
                static_cast<unsigned long long>(list->size()), lookups, listed, cold ? "cold" : "warm",
                seconds * 1e6 / static_cast<double>(lookups),
                static_cast<double>(list->reads() - readsBefore) / static_cast<double>(lookups),
                static_cast<unsigned long long>(most), windows + 1);
    return 0;
}
