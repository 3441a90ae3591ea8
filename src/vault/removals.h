#pragma once
// The lines taken out of the store, so that a merge of a copy a sync tool split
// off does not bring them back: the list the bin (bin.h) keeps. Every replace
// that removes or changes a line puts the old line into the bin first
// (store_replace.h), so a removal is final the moment it is written.

#include "files/directory.h"

#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vault {

inline constexpr std::string_view removalsSuffix = ".removed";

// What the list holds for `line` (without its LF).
[[nodiscard]] std::string removalOf(std::string_view line);

struct Removals {
    std::error_code error;
    std::unordered_set<std::string> lines; // listed, by the list and its conflict copies together
    // For a listed line an edit replaced: the removalOf of the line that replaced
    // it; a merge takes the old line out only where that one (or its own
    // successor) is there, so that no entry is left with no version at all.
    std::unordered_map<std::string, std::string> replacedBy;
    std::string listName;                  // the list's name beside the store, for messages
    std::vector<std::string> copies;       // the conflict copies of the list found, in name order
    std::vector<std::string> missing;      // lines of the copies the list lacks, as they are
};

// The list's name beside the file the store of `directory` is, for messages.
[[nodiscard]] std::string removalsListName(const Directory& directory);

// Reads the list of the store of `directory` and its conflict copies. A list that
// is not there is empty.
[[nodiscard]] Removals readRemovals(const Directory& directory);

// Adds `lines` (lines of the list's copies, Removals::missing) to the list, under
// its own lock (two directories may share it through links), synced.
[[nodiscard]] std::error_code addRemovals(const Directory& directory, const std::vector<std::string>& lines);

} // namespace vault
