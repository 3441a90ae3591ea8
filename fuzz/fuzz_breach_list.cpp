// Feeds arbitrary bytes to the breach list, read from memory as a file is: the
// input's first byte chooses a line of it (or none), whose hash is looked up,
// and the byte after it a hash that is looked up as it is; the rest is the list.
// Properties: a list that a plain line-by-line reading finds in the format opens,
// and every lookup answers as that reading does, with no fault; on any list, a
// hash reported as listed is on one of its lines with that count; a list no larger
// than one read is read once on opening and never again.

#include "breach_list/breach_list.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The list read line by line as the format says, every hash with its count
// without leading zeros; false when any line, or the whole, is not the format's.
UNTRACED bool readPlainly(std::string_view text, std::map<std::string, std::string, std::less<>>& counts)
{
    std::string previous;
    while (!text.empty()) {
        const std::size_t lineFeed = text.find('\n');
        std::string_view line = text.substr(0, lineFeed);
        const std::size_t size = lineFeed == std::string_view::npos ? line.size() + 1 : lineFeed + 1;
        if (size > breach_list::maxLineSize)
            return false;
        text.remove_prefix(std::min(text.size(), size));
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.size() < 42 || line[40] != ':')
            return false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            const bool digit = c >= '0' && c <= '9';
            if (i != 40 && !digit && !(i < 40 && c >= 'A' && c <= 'F'))
                return false;
        }
        const std::string hash(line.substr(0, 40));
        if (hash <= previous)
            return false;
        std::string_view count = line.substr(41);
        while (count.size() > 1 && count.front() == '0')
            count.remove_prefix(1);
        counts[hash] = count;
        previous = hash;
    }
    return !counts.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::string_view list(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::map<std::string, std::string, std::less<>> counts;
    const bool wellFormed = readPlainly(list, counts);
    breach_list::Fault fault;
    auto opened = breach_list::BreachList::inMemory(list, fault);
    expect(opened.has_value() != bool(fault));
    expect(!wellFormed || opened);
    if (!opened)
        return 0;
    const std::uint64_t readsOnOpening = opened->reads();

    std::string sought(breach_list::hashDigits, '0');
    for (std::size_t i = 0; i < sought.size(); ++i) // the second byte's bits spread over the digits
        sought[i] = "0123456789ABCDEF"[(data[1] * (i + 7) + i) & 15];
    std::vector<std::string> hashes{sought};
    if (!counts.empty() && data[0] != 0xFF) {
        auto chosen = counts.begin();
        std::advance(chosen, data[0] % counts.size());
        hashes.push_back(chosen->first);
    }
    for (const std::string& hash : hashes) {
        const breach_list::Lookup lookup = opened->lookup(hash);
        if (wellFormed) {
            const auto listed = counts.find(hash);
            expect(!lookup.fault);
            expect(lookup.listed == (listed != counts.end()));
            expect(!lookup.listed || lookup.count == listed->second);
        }
        if (lookup.listed) { // on some line of the list, as it is, whatever else it holds
            const std::string line = "\n" + hash + ":";
            const std::string text = "\n" + std::string(list);
            bool found = false;
            for (std::size_t at = text.find(line); at != std::string::npos && !found; at = text.find(line, at + 1)) {
                std::string_view count = std::string_view(text).substr(at + line.size());
                count = count.substr(0, count.find_first_not_of("0123456789"));
                while (count.size() > 1 && count.front() == '0')
                    count.remove_prefix(1);
                found = count == lookup.count;
            }
            expect(found);
        }
    }
    expect(list.size() > breach_list::windowSize || opened->reads() == readsOnOpening);
    return 0;
}
