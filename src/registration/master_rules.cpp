#include "registration/master_rules.h"

#include "ui/text_rules.h"
#include "vault/charset.h"

namespace registration {

MasterVerdict judgeRegistration(const QString& name, const QString& first, const QString& second)
{
    using ui::containsClass;
    using ui::isAscii;
    const QChar space(u' ');
    if (first.contains(space) || second.contains(space))
        return MasterVerdict::SpaceInPassword;
    if (name.isEmpty() && first.isEmpty() && second.isEmpty())
        return MasterVerdict::NothingTyped;
    if (name.isEmpty() && isAscii(first) && isAscii(second) && first == second)
        return MasterVerdict::NoUserName;
    if (first.isEmpty() && second.isEmpty())
        return MasterVerdict::NoPassword;
    if (!first.isEmpty() && !second.isEmpty() && !isAscii(first) && !isAscii(second) && first == second)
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
    if (!digits && !symbols)
        return MasterVerdict::NeedDigitsAndSymbols;
    if (digits && !letters && !symbols)
        return MasterVerdict::NeedSymbolsAndLetters;
    if (symbols && !letters && !digits)
        return MasterVerdict::NeedDigitsAndLetters;
    if (symbols && letters && !digits)
        return MasterVerdict::NeedDigits;
    if (symbols && digits && !letters)
        return MasterVerdict::NeedLetters;
    if (digits && letters && !symbols)
        return MasterVerdict::NeedSymbols;
    return MasterVerdict::Accepted;
}

} // namespace registration
