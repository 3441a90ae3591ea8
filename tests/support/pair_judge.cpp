/*
 * Judges a key file and store by deriving the key from the file's salt and trying it on each line.
 * opensAll() needs every part to open, while opensAny() needs just one, so both can be false for a
 * password.
 */
#include "support/pair_judge.h"

#include "support/test_text.h"

#include <algorithm>

namespace judge {

std::vector<std::optional<Pieces>> openLines(const raw::Key& key, const std::string& store)
{
    std::vector<std::optional<Pieces>> lines;
    for (const std::string& line : linesOf(store))
        lines.push_back(raw::openRecord(key, line));
    return lines;
}

bool opensAll(const std::string& keyFile, const std::string& store, const std::string& password,
              const std::vector<Pieces>& entries)
{
    // An empty store passes; any other must end in LF, so a torn tail fails.
    if (!raw::keyFileOpensWith(keyFile, password) || (!store.empty() && store.back() != '\n'))
        return false;
    const std::vector<std::optional<Pieces>> lines = openLines(raw::keyOf(keyFile, password), store);
    // Lengths are compared too, and an unopened line equals no entry.
    return std::equal(lines.begin(), lines.end(), entries.begin(), entries.end(),
                      [](const std::optional<Pieces>& line, const Pieces& entry) { return line == entry; });
}

bool opensAny(const std::string& keyFile, const std::string& store, const std::string& password)
{
    const std::vector<std::optional<Pieces>> lines = openLines(raw::keyOf(keyFile, password), store);
    return raw::keyFileOpensWith(keyFile, password)
        || std::any_of(lines.begin(), lines.end(), [](const std::optional<Pieces>& line) { return line.has_value(); });
}

} // namespace judge
