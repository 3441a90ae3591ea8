#include "housekeeping/master_strength.h"

#include <cmath>

namespace housekeeping {

namespace {

// The Russian word for `count` of something: one, few (2-4) or many.
const char* counted(long long count, const char* one, const char* few, const char* many)
{
    const long long lastTwo = count % 100;
    const long long last = count % 10;
    if (last == 1 && lastTwo != 11)
        return one;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return few;
    return many;
}

std::string about(double amount, const char* one, const char* few, const char* many)
{
    const auto count = std::max(1LL, std::llround(amount));
    return "около " + std::to_string(count) + " " + counted(count, one, few, many);
}

} // namespace

std::string timeToFindWords(double bits)
{
    constexpr double minute = 60, hour = 60 * minute, day = 24 * hour, month = 30 * day, year = 365 * day;
    const double seconds = std::exp2(bits) / guessesPerSecond;
    if (seconds < 1)
        return "меньше секунды";
    if (seconds < minute)
        return "меньше минуты";
    if (seconds < hour)
        return "меньше часа";
    if (seconds < day)
        return "меньше суток";
    if (seconds < month)
        return about(seconds / day, "дня", "дней", "дней");
    if (seconds < year)
        return about(seconds / month, "месяца", "месяцев", "месяцев");
    if (seconds < 1000 * year)
        return about(seconds / year, "года", "лет", "лет");
    if (seconds < 1e6 * year)
        return "больше тысячи лет";
    return "больше миллиона лет";
}

} // namespace housekeeping
