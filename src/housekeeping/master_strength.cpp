/*
 * Puts a password estimate in bits into Russian words, as a search time and as a number of
 * guesses. Small values get a rounded count, large ones a bound or a power of ten.
 */
#include "housekeeping/master_strength.h"

#include "wording/wording.h"

#include <cmath>

namespace housekeeping {

namespace {

std::string about(double amount, const wording::Forms& forms)
{
    return "около " + wording::counted(static_cast<unsigned long long>(std::max(1LL, std::llround(amount))), forms);
}

} // namespace

std::string timeToFindWords(double bits)
{
    constexpr double minute = 60, hour = 60 * minute, day = 24 * hour, month = 30 * day, year = 365 * day;
    // 60 bits are about 1.15e18 guesses, so 1.15e8 seconds or 3.66 years, told as «около 4 лет».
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
        return about(seconds / day, {"дня", "дней", "дней"});
    if (seconds < year)
        return about(seconds / month, {"месяца", "месяцев", "месяцев"});
    if (seconds < 1000 * year)
        return about(seconds / year, {"года", "лет", "лет"});
    if (seconds < 1e6 * year)
        return "больше тысячи лет";
    return "больше миллиона лет";
}

std::string guessesWords(double bits)
{
    // Rounded to the nearest power: 11 bits give 3.31, so 3, and 2048 is written out; 12 bits give
    // 3.61, so 4, and only the power is told.
    const long long power = std::llround(bits * std::log10(2.0));
    // Up to a thousand, the number itself; beyond, its power of ten in words, not as a formula.
    if (power <= 3)
        return "около " + wording::counted(static_cast<unsigned long long>(std::max(1LL, std::llround(std::exp2(bits)))),
                                           {"попытки", "попыток", "попыток"});
    return "около 10 в " + std::to_string(power) + "-й степени попыток";
}

} // namespace housekeeping
