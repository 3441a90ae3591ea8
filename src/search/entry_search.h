#pragma once
// Finding entries by a part of their service name or login, the one search of
// both front-ends: letter case is ignored, and the text is also read as typed
// with the keyboard in the Russian layout (see keyboard_layout.h).

#include "files/secure.h"
#include "vault/record.h"
#include "vault/store.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// The entries' services and logins in lower case. Its copies are wiped when it
// is destroyed.
class EntrySearch {
public:
    EntrySearch() = default;
    // Holds `entries` and orders them by service once, so that each search of a
    // window typed key by key is one pass.
    explicit EntrySearch(const vault::Entries& entries);

    // Adds the next entry, in saved order; searches then order their matches themselves.
    void add(std::string_view service, std::string_view login);

    // The indices of the entries that match `text`, in the order they are shown:
    // services that begin with it, then services that hold it, then logins that
    // hold it; within each group by service without regard to case, then in saved
    // order. Every entry, so ordered, for an empty text.
    [[nodiscard]] std::vector<std::size_t> find(std::string_view text) const;

    [[nodiscard]] std::size_t size() const { return spans_.size(); }

private:
    struct Span {
        std::size_t service;
        std::size_t serviceSize;
        std::size_t login;
        std::size_t loginSize;
    };
    [[nodiscard]] std::string_view service(const Span& span) const { return {lowered_.data() + span.service, span.serviceSize}; }
    [[nodiscard]] std::string_view login(const Span& span) const { return {lowered_.data() + span.login, span.loginSize}; }
    // Orders `indices` by service without regard to case, then as they stand.
    void sortByService(std::vector<std::size_t>& indices) const;

    vault::SecureString lowered_; // every service and login, one after the other
    std::vector<Span> spans_;     // in saved order
    std::vector<std::size_t> byService_; // every entry, ordered; empty until the constructor from entries
};

// A single search over entries given one by one, as the companion reads them:
// it keeps only the matches.
class OneSearch {
public:
    explicit OneSearch(std::string_view text);

    // Offers the next entry; whether it matches.
    bool offer(std::string_view service, std::string_view login);

    // The matches, each by its place among the matches offered (from 0), in
    // EntrySearch::find's order.
    [[nodiscard]] std::vector<std::size_t> found() const;

private:
    std::string text_;
    std::optional<vault::SecureString> key_;
    vault::SecureString service_; // the entry offered, in lower case
    vault::SecureString login_;
    EntrySearch matches_;
};

// One search over `entries`, as EntrySearch::find orders it.
[[nodiscard]] std::vector<std::size_t> findEntries(const vault::Entries& entries, std::string_view text);

// An entry's place among those with the same service and login, from 1.
struct Place {
    std::size_t ordinal;
    std::size_t namesakes; // 1 when no other entry shares both
};

// Each entry's place, in saved order.
[[nodiscard]] std::vector<Place> namesakePlaces(const vault::Entries& entries);

} // namespace search
