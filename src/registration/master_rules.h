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

// The user name must be typed, yet it is never stored: the key file holds only the
// verifier and the salt, and nothing else asks for the name again.
[[nodiscard]] MasterVerdict judgeRegistration(const QString& name, const QString& first, const QString& second);

} // namespace registration
