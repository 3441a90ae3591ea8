#include "registration/master_rules.h"

#include "ui/typed_secret.h"
#include "vault/charset.h"

#include <algorithm>
#include <string_view>

namespace registration {

namespace {

// Whether at least one character of `characterClass` occurs in `text`.
bool containsClass(const QString& text, std::string_view characterClass)
{
    return std::any_of(characterClass.begin(), characterClass.end(),
                       [&text](char c) { return text.contains(QLatin1Char(c)); });
}

} // namespace

MasterVerdict judgeRegistration(const QString& name, const QString& first, const QString& second)
{
    using ui::isAscii;
    const QChar space(u' ');
    if (first.contains(space) || second.contains(space))
        return MasterVerdict::SpaceInPassword;
    if (name.isEmpty() && first.isEmpty() && second.isEmpty())
        return MasterVerdict::NothingTyped;
    if (name.isEmpty() && first == second && isAscii(first))
        return MasterVerdict::NoUserName;
    if (first.isEmpty() && second.isEmpty())
        return MasterVerdict::NoPassword;
    if (first == second && !isAscii(first)) // a text outside ASCII is never empty
        return MasterVerdict::NotAscii;
    if (first != second)
        return MasterVerdict::PasswordsDiffer;
    if (first.size() < 8)
        return MasterVerdict::TooShort;
    const bool letters = containsClass(first.toLower(), vault::latinLetters);
    const bool digits = containsClass(first, vault::digits);
    const bool symbols = containsClass(first, vault::symbols);
    // A password of control characters only holds none of the classes: it is
    // refused like a letters-only one rather than accepted.
    // Each rule holds only what the rules before it leave open: past the first,
    // at most one of digits and symbols is missing.
    if (!digits && !symbols)
        return MasterVerdict::NeedDigitsAndSymbols;
    if (!letters && !symbols)
        return MasterVerdict::NeedSymbolsAndLetters;
    if (!letters && !digits)
        return MasterVerdict::NeedDigitsAndLetters;
    if (!digits)
        return MasterVerdict::NeedDigits;
    if (!letters)
        return MasterVerdict::NeedLetters;
    if (!symbols)
        return MasterVerdict::NeedSymbols;
    return MasterVerdict::Accepted;
}

} // namespace registration
