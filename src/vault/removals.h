#pragma once
// The lines taken out of the store, so that a merge of a copy a sync tool split
// off does not bring them back. Every replace that removes or changes a line
// records the old line here (store_replace.h).
//
// The list is the file "<store>.removed" beside the file the store is (where a
// link named "Passwords" leads: in the synced folder, so that every machine's
// merge knows it). A line of it is the SHA-256 of a removed line, in hex, and an
// LF: it shows nothing the store's lines do not show, and it only grows, so two
// of its copies (a sync tool's conflict copies of it) merge by union. Lines not in
// that form (a torn last line) are passed over: a removed line then comes back,
// which loses nothing. Once the list is deleted, removed lines come back.

#include "files/directory.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

struct evp_md_ctx_st;

namespace vault {

inline constexpr std::string_view removalsSuffix = ".removed";

// What the list holds for `line` (without its LF).
[[nodiscard]] std::string removalOf(std::string_view line);

// Looks lines up on a list of removals (removalOf values) by their digests alone,
// with one digest context for all: a merge looks up every line of the store, and
// makes text only of those on the list. One thread at a time.
class RemovalFinder {
public:
    explicit RemovalFinder(const std::unordered_set<std::string>& removals);
    ~RemovalFinder();
    RemovalFinder(const RemovalFinder&) = delete;
    RemovalFinder& operator=(const RemovalFinder&) = delete;

    // removalOf(line) when the list holds it; nothing otherwise, and nothing
    // hashed when the list is empty.
    [[nodiscard]] std::optional<std::string> find(std::string_view line);

private:
    std::vector<std::array<unsigned char, 32>> digests_; // the list's, sorted
    evp_md_ctx_st* context_;
};

struct Removals {
    std::error_code error;
    std::unordered_set<std::string> lines; // of the list and of its conflict copies
    std::string listName;                  // the list's name beside the store, for messages
    std::vector<std::string> copies;       // the conflict copies of the list found, in name order
    std::vector<std::string> missing;      // lines of the copies the list lacks
};

// The list's name beside the file the store of `directory` is, for messages.
[[nodiscard]] std::string removalsListName(const Directory& directory);

// Reads the list of the store of `directory` and its conflict copies. A list that
// is not there is empty.
[[nodiscard]] Removals readRemovals(const Directory& directory);

// Adds `removals` (removalOf values) that the list lacks, under the list's own
// lock (two directories may share it through links), synced.
[[nodiscard]] std::error_code addRemovals(const Directory& directory, const std::vector<std::string>& removals);

} // namespace vault
