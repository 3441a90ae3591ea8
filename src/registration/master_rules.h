#pragma once
// The rules of the registration window as a pure function: what it says of a
// user name and a new master password typed twice, by the first rule that fails.

#include <QString>

namespace registration {

enum class MasterVerdict {
    Accepted,
    SpaceInPassword,
    NothingTyped,
    NoUserName,
    NoPassword,
    NotAscii,        // both passwords equal, and outside ASCII
    PasswordsDiffer,
    TooShort,        // under 8 characters
    NeedDigitsAndSymbols,
    NeedSymbolsAndLetters,
    NeedDigitsAndLetters,
    NeedDigits,
    NeedLetters,
    NeedSymbols,
};

[[nodiscard]] MasterVerdict judgeRegistration(const QString& name, const QString& first, const QString& second);

} // namespace registration
