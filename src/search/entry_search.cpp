#include "search/entry_search.h"

#include "search/keyboard_layout.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace search {

EntrySearch::EntrySearch(const vault::Entries& entries)
{
    spans_.reserve(entries.size());
    for (const vault::Pieces& entry : entries)
        add(vault::piece(entry, 0), vault::piece(entry, 1));
    byService_.resize(spans_.size());
    std::iota(byService_.begin(), byService_.end(), std::size_t{0});
    sortByService(byService_);
}

void EntrySearch::add(std::string_view service, std::string_view login)
{
    byService_.clear(); // an order made before would leave this entry out: each search orders its matches instead
    // The allocator wipes each buffer it gives back, so growing leaves no copy behind.
    const Span span{lowered_.size(), service.size(), lowered_.size() + service.size(), login.size()};
    lowered_.resize(lowered_.size() + service.size() + login.size());
    std::ranges::transform(service, lowered_.begin() + std::ptrdiff_t(span.service), lowerAscii);
    std::ranges::transform(login, lowered_.begin() + std::ptrdiff_t(span.login), lowerAscii);
    spans_.push_back(span);
}

void EntrySearch::sortByService(std::vector<std::size_t>& indices) const
{
    std::ranges::stable_sort(indices, std::less{}, [this](std::size_t i) { return service(spans_[i]); });
}

namespace {

// Where an entry of this service and login (in lower case) is shown for `key`:
// 0 when its service begins with it, 1 when its service holds it, 2 when its
// login does, 3 when it does not match.
int groupOf(std::string_view key, std::string_view service, std::string_view login)
{
    const std::size_t at = service.find(key);
    if (at == 0)
        return 0;
    if (at != std::string_view::npos)
        return 1;
    return login.find(key) != std::string_view::npos ? 2 : 3;
}

void lowerInto(vault::SecureString& lowered, std::string_view text)
{
    lowered.clear();
    std::ranges::transform(text, std::back_inserter(lowered), lowerAscii);
}

} // namespace

std::vector<std::size_t> EntrySearch::find(std::string_view text) const
{
    const auto key = searchKey(text);
    if (!key)
        return {};
    std::vector<std::size_t> groups[4]; // the last, of entries that do not match, stays empty
    const auto sortIn = [&](std::size_t index) {
        const Span& span = spans_[index];
        const int group = groupOf(*key, service(span), login(span));
        if (group < 3)
            groups[group].push_back(index);
    };
    if (!byService_.empty()) {
        std::ranges::for_each(byService_, sortIn); // already in order: one pass
    } else {
        for (std::size_t index = 0; index < spans_.size(); ++index)
            sortIn(index);
        for (std::vector<std::size_t>& group : groups)
            sortByService(group); // only the matches: a single search need not order every entry
    }
    std::vector<std::size_t> found;
    found.reserve(groups[0].size() + groups[1].size() + groups[2].size());
    for (const std::vector<std::size_t>& group : groups)
        found.insert(found.end(), group.begin(), group.end());
    return found;
}

OneSearch::OneSearch(std::string_view text) : text_(text), key_(searchKey(text)) {}

bool OneSearch::offer(std::string_view service, std::string_view login)
{
    if (!key_)
        return false;
    lowerInto(service_, service);
    lowerInto(login_, login);
    if (groupOf(*key_, service_, login_) == 3)
        return false;
    matches_.add(service, login);
    return true;
}

std::vector<std::size_t> OneSearch::found() const { return matches_.find(text_); }

std::vector<std::size_t> findEntries(const vault::Entries& entries, std::string_view text)
{
    OneSearch search(text);
    std::vector<std::size_t> matched;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (search.offer(vault::piece(entries[i], 0), vault::piece(entries[i], 1)))
            matched.push_back(i);
    std::vector<std::size_t> found = search.found();
    for (std::size_t& match : found)
        match = matched[match];
    return found;
}

namespace {

using Names = std::pair<std::string_view, std::string_view>;

struct NamesHash {
    std::size_t operator()(const Names& names) const
    {
        const std::hash<std::string_view> hash;
        return hash(names.first) * 31 + hash(names.second);
    }
};

} // namespace

std::vector<Place> namesakePlaces(const vault::Entries& entries)
{
    std::unordered_map<Names, std::size_t, NamesHash> counts;
    counts.reserve(entries.size());
    const auto names = [&](std::size_t i) { return Names{vault::piece(entries[i], 0), vault::piece(entries[i], 1)}; };
    std::vector<Place> places(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        places[i].ordinal = ++counts[names(i)];
    for (std::size_t i = 0; i < entries.size(); ++i)
        places[i].namesakes = counts[names(i)];
    return places;
}

} // namespace search
