// Loads the process with secrets until its memory-lock limit is used up, as a
// large store does, then makes a vault key; prints the flags of the key's page and
// of the last secret's ("lo": locked, "dd": left out of dumps) and whether the key
// page's lock was refused. Run by test_secure as another user, under a small limit.
// Usage: key-page-probe LIMIT_BYTES

#include "files/secure.h"
#include "support/memory_flags.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string joined(const std::vector<std::string>& flags)
{
    std::string line;
    for (const std::string& flag : flags)
        line += ' ' + flag;
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const auto limit = static_cast<rlim_t>(std::strtoull(argv[1], nullptr, 10));
    const rlimit memoryLock{limit, limit};
    if (::setrlimit(RLIMIT_MEMLOCK, &memoryLock) != 0)
        return 2;
    // As the programs' start does, before any entry is read.
    const std::error_code refused = vault::reserveKeyPage();
    std::vector<vault::SecureString> entries;
    for (rlim_t held = 0; held < 2 * limit + (1 << 20); held += 4096)
        entries.emplace_back(4000, 'x');
    const vault::VaultKey key;
    std::printf("key page refused: %s\nkey:%s\nlast secret:%s\n", refused ? "yes" : "no",
                joined(memoryFlags(key.bytes.data())).c_str(), joined(memoryFlags(entries.back().data())).c_str());
    return 0;
}
