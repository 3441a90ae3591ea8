#pragma once
// Russian words for counted things, said alike by the windows and the companion:
// the plural form that a number takes, numbers with a decimal comma, lists of
// entries' numbers and an entry's place among its namesakes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wording {

// A noun's three forms after a number: 1 запись, 2 записи, 5 записей.
struct Forms {
    std::string_view one;
    std::string_view few;
    std::string_view many;
};

inline constexpr Forms entryForms{"запись", "записи", "записей"};
inline constexpr Forms bitForms{"бит", "бита", "бит"};
inline constexpr Forms timeForms{"раз", "раза", "раз"};

// The form after a whole number given in decimal digits, of any length.
[[nodiscard]] std::string_view formAfter(std::string_view digits, const Forms& forms);
[[nodiscard]] std::string_view formAfter(unsigned long long count, const Forms& forms);

// A number of tenths with a decimal comma, whole numbers without one: "23,8", "25".
[[nodiscard]] std::string tenthsText(long long tenths);
// The number of tenths and its noun: "1 бит", "23,8 бита" (a fraction takes the form of 2).
[[nodiscard]] std::string countedTenths(long long tenths, const Forms& forms);
// A whole count and its noun: "21 запись".
[[nodiscard]] std::string counted(unsigned long long count, const Forms& forms);

// Numbers joined as a person writes them: "4", "4 и 15", "4, 9 и 15".
[[nodiscard]] std::string numberList(const std::vector<std::size_t>& numbers);

// "записи 3" or "записей 3 и 5": whose, one entry or several.
[[nodiscard]] std::string ofEntries(const std::vector<std::size_t>& numbers);

// An entry's place among those that look the same: "2 из 3 с этим названием".
[[nodiscard]] std::string placeAmongNamesakes(std::size_t ordinal, std::size_t namesakes);
// Several places among `namesakes`: "1 из 3 и 2 из 3 с этим названием".
[[nodiscard]] std::string placesAmongNamesakes(const std::vector<std::size_t>& ordinals, std::size_t namesakes);

} // namespace wording
