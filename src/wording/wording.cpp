/*
 * Builds Russian phrases around numbers, working from their decimal digits. The counting functions
 * choose a noun form through formAfter, and those that list numbers or places share one joining
 * template. All of them work from their arguments alone and keep no state.
 */
#include "wording/wording.h"

namespace wording {

namespace {

// `count` items joined as a person writes them: "a", "a и b", "a, b и c".
template <class Item>
std::string joinedAsSaid(std::size_t count, const Item& item)
{
    std::string list;
    // The first item is tested before the last, so a single item gets no separator.
    for (std::size_t i = 0; i < count; ++i)
        list.append(i == 0 ? "" : i + 1 == count ? " и " : ", ").append(item(i));
    return list;
}

} // namespace

std::string_view formAfter(std::string_view digits, const Forms& forms)
{
    // The last two digits decide: 21 takes the form of 1, but 11 and 112 have a 1 in the tens and
    // take the form of many.
    const int last = digits.empty() ? 0 : digits.back() - '0';
    const int tens = digits.size() < 2 ? 0 : digits[digits.size() - 2] - '0';
    if (tens == 1)
        return forms.many; // 11 to 19
    if (last == 1)
        return forms.one;
    if (last >= 2 && last <= 4)
        return forms.few;
    return forms.many;
}

// The view returned points into the text of `forms`, not into the temporary digits, so it outlives
// this call.
std::string_view formAfter(unsigned long long count, const Forms& forms) { return formAfter(std::to_string(count), forms); }

std::string tenthsText(long long tenths)
{
    // The sign is kept apart because the whole part may be 0: -5 gives "-0,5".
    const std::string sign = tenths < 0 ? "-" : "";
    // Negated as unsigned, since the lowest long long has no positive counterpart.
    const unsigned long long magnitude = tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths) : static_cast<unsigned long long>(tenths);
    std::string text = sign + std::to_string(magnitude / 10);
    if (magnitude % 10 != 0)
        text += "," + std::to_string(magnitude % 10);
    return text;
}

std::string countedTenths(long long tenths, const Forms& forms)
{
    const unsigned long long magnitude = tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths) : static_cast<unsigned long long>(tenths);
    // 238 tenths leave a remainder and take `few`; 250 are a whole 25 and take `many`.
    const std::string_view form = magnitude % 10 != 0 ? forms.few : formAfter(magnitude / 10, forms);
    return tenthsText(tenths) + " " + std::string(form);
}

std::string counted(unsigned long long count, const Forms& forms)
{
    return std::to_string(count) + " " + std::string(formAfter(count, forms));
}

std::string numberList(const std::vector<std::size_t>& numbers)
{
    return joinedAsSaid(numbers.size(), [&](std::size_t i) { return std::to_string(numbers[i]); });
}

std::string ofEntries(const std::vector<std::size_t>& numbers)
{
    return (numbers.size() == 1 ? "записи " : "записей ") + numberList(numbers);
}

namespace {

std::string place(std::size_t ordinal, std::size_t namesakes) { return std::to_string(ordinal) + " из " + std::to_string(namesakes); }

constexpr std::string_view ofThisName = " с этим названием";

} // namespace

std::string placeAmongNamesakes(std::size_t ordinal, std::size_t namesakes)
{
    return place(ordinal, namesakes).append(ofThisName);
}

std::string placesAmongNamesakes(const std::vector<std::size_t>& ordinals, std::size_t namesakes)
{
    // The closing words are added once, after the whole list.
    return joinedAsSaid(ordinals.size(), [&](std::size_t i) { return place(ordinals[i], namesakes); }).append(ofThisName);
}

} // namespace wording
