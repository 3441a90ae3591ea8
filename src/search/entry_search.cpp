#include "search/entry_search.h"

#include "search/keyboard_layout.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

namespace search {

EntrySearch::EntrySearch(const vault::Entries& entries)
{
    std::size_t total = 0;
    for (const vault::Pieces& entry : entries)
        total += vault::piece(entry, 0).size() + vault::piece(entry, 1).size();
    lowered_.reserve(total); // never grows, so no copy is left behind unwiped
    spans_.reserve(entries.size());
    for (const vault::Pieces& entry : entries) {
        Span span{};
        span.service = lowered_.size();
        std::ranges::transform(vault::piece(entry, 0), std::back_inserter(lowered_), lowerAscii);
        span.serviceSize = lowered_.size() - span.service;
        span.login = lowered_.size();
        std::ranges::transform(vault::piece(entry, 1), std::back_inserter(lowered_), lowerAscii);
        span.loginSize = lowered_.size() - span.login;
        spans_.push_back(span);
    }
    byService_.resize(spans_.size());
    for (std::size_t i = 0; i < byService_.size(); ++i)
        byService_[i] = i;
    std::ranges::stable_sort(byService_, std::less{}, [this](std::size_t i) { return service(spans_[i]); });
}

std::vector<std::size_t> EntrySearch::find(std::string_view text) const
{
    const auto key = searchKey(text);
    if (!key)
        return {};
    const std::string_view part = *key;
    std::vector<std::size_t> beginning;
    std::vector<std::size_t> inService;
    std::vector<std::size_t> inLogin;
    for (const std::size_t index : byService_) {
        const Span& span = spans_[index];
        const std::size_t at = service(span).find(part);
        if (at == 0)
            beginning.push_back(index);
        else if (at != std::string_view::npos)
            inService.push_back(index);
        else if (login(span).find(part) != std::string_view::npos)
            inLogin.push_back(index);
    }
    beginning.insert(beginning.end(), inService.begin(), inService.end());
    beginning.insert(beginning.end(), inLogin.begin(), inLogin.end());
    return beginning;
}

std::vector<std::size_t> findEntries(const vault::Entries& entries, std::string_view text)
{
    return EntrySearch(entries).find(text);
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
