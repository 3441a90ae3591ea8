// vault-bench fill DIR COUNT      writes a key file and COUNT entries into DIR
// vault-bench unlock DIR [REPEAT]  times checkMaster + readRecords on DIR
// The master password is read as one line from standard input; nothing secret is printed.

#include "vault/charset.h"
#include "vault/key_file.h"
#include "vault/record.h"
#include "vault/store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Counting in double milliseconds keeps the fraction that a whole-number duration would drop:
// 1,500,000 ns become 1.5.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int usage()
{
    std::fprintf(stderr, "usage: vault-bench fill DIR COUNT | vault-bench unlock DIR [REPEAT]\n");
    return 2;
}

// The time printed at the end covers everything here, the key file and the password check
// included. With a count of 0 the loop is skipped and no record is appended.
int fill(const std::filesystem::path& path, const std::string& password, long count)
{
    const auto start = Clock::now();
    std::filesystem::create_directories(path);
    const vault::Directory directory(path);
    if (vault::createKeyFile(directory, password).error) {
        std::fprintf(stderr, "key file unwritable\n");
        return 1;
    }
    // The key for the records comes from checking the key file just written, the same way unlock
    // gets its key later.
    const vault::MasterCheck check = vault::checkMaster(directory, password);
    std::mt19937 engine{std::random_device{}()};
    // Both bounds are inclusive: '!' to '~', the printable ASCII characters without the space.
    std::uniform_int_distribution<int> printable(0x21, 0x7e);
    std::string entryPassword(16, ' ');
    // Appended a thousand at a time: one synced write per entry would make filling the slow part.
    std::vector<std::string> records;
    for (long i = 0; i < count; ++i) {
        for (char& c : entryPassword)
            c = static_cast<char>(printable(engine));
        auto record = vault::encodeRecord(check.key.value(), vault::makeSalt(), "service-" + std::to_string(i),
                                          "login-" + std::to_string(i) + "@example.org", entryPassword);
        if (!record) {
            std::fprintf(stderr, "entry not encodable\n");
            return 1;
        }
        records.push_back(std::move(*record));
        // A batch goes out at 1000 records or at the last entry; without the second test the
        // remainder would be lost. A count of 2500 gives appends of 1000, 1000 and 500.
        if (records.size() < 1000 && i + 1 < count)
            continue;
        if (vault::appendRecords(directory, records)) {
            std::fprintf(stderr, "store unwritable\n");
            return 1;
        }
        records.clear();
    }
    std::printf("entries=%ld\nseconds=%.3f\n", count, millisecondsSince(start) / 1000);
    return 0;
}

// Each round derives its result afresh from the directory, and the first failure ends the run with
// status 1. Repeat must be at least 1, which main ensures: without times there is no median or
// minimum to read.
int unlock(const std::filesystem::path& path, const std::string& password, int repeat)
{
    const vault::Directory directory(path);
    std::vector<double> times;
    std::size_t entries = 0;
    for (int i = 0; i < repeat; ++i) {
        const auto start = Clock::now();
        const vault::MasterCheck check = vault::checkMaster(directory, password);
        if (check.outcome != vault::MasterCheck::Outcome::Match) {
            std::printf("%s\n", check.outcome == vault::MasterCheck::Outcome::Mismatch ? "mismatch" : "key file unreadable");
            return 1;
        }
        const vault::StoreRead read = vault::readRecords(directory, check.key.value());
        if (read.outcome != vault::StoreRead::Outcome::Ok) {
            std::printf("store unreadable\n");
            return 1;
        }
        // Taken before the round's scope ends, so releasing the entries is not timed.
        times.push_back(millisecondsSince(start));
        entries = read.entries.size();
    }
    std::sort(times.begin(), times.end());
    // The middle of the sorted times: index 2 of 5, and for an even number the upper of the two
    // middle ones, index 2 of 4.
    std::printf("entries=%zu\nmedian_ms=%.1f\nmin_ms=%.1f\n", entries, times[times.size() / 2], times.front());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    std::string password;
    std::getline(std::cin, password);
    if (command == "fill" && argc == 4)
        return fill(argv[2], password, std::stol(argv[3]));
    if (command == "unlock" && (argc == 3 || argc == 4)) {
        const int repeat = argc == 4 ? std::stoi(argv[3]) : 5;
        return repeat > 0 ? unlock(argv[2], password, repeat) : usage();
    }
    return usage();
}
