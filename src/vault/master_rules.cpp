#include "vault/master_rules.h"

#include "vault/charset.h"

#include <algorithm>
#include <array>

namespace vault {

namespace {

constexpr std::size_t minMasterLength = 8;

// Whether every character of `text` is one a window's field can take: ASCII, no
// control character (a TAB, an escape), which only a pipe or a paste could give.
bool isTypable(std::string_view text)
{
    return isAscii(text) && std::none_of(text.begin(), text.end(), [](char c) { return c < 0x20 || c == 0x7F; });
}

// Whether `text` holds a character of `characterClass`.
bool holdsClass(std::string_view text, std::string_view characterClass)
{
    return text.find_first_of(characterClass) != std::string_view::npos;
}

// Every message once, in the order of the verdicts; NothingTyped shows the two
// of NoUserName and NoPassword, which stand side by side for it.
// "пунктцации" is misspelt on purpose: the message has always read so.
constexpr std::array<RuleMessage, 12> messages = {{
    {"Мастер-пароль не может содержать пробелы!"},
    {"Введите имя пользователя!"},
    {"Введите мастер-пароль!"},
    {"Мастер-пароль должен содержать только", "латинские буквы, цифры и знаки пунктуации!"},
    {"Мастер-пароли не совпадают!"},
    {"Мастер-пароль слишком короткий, добавьте символов!"},
    {"Мастер-пароль слишком простой,", "добавьте цифр и допустимых знаков пунктцации!"},
    {"Мастер-пароль слишком простой,", "добавьте знаков пунктуации и символов латинского алфавита!"},
    {"Мастер-пароль слишком простой,", "добавьте цифр и символов латинского алфавита!"},
    {"Мастер-пароль слишком простой, добавьте цифр!"},
    {"Мастер-пароль слишком простой,", "добавьте символов латинского алфавита!"},
    {"Мастер-пароль слишком простой,", "добавьте знаков пунктуации!"},
}};

} // namespace

MasterVerdict judgeMasterPassword(UserName name, std::string_view first, std::string_view second)
{
    const bool noName = name == UserName::Missing;
    if (first.find(' ') != std::string_view::npos || second.find(' ') != std::string_view::npos)
        return MasterVerdict::SpaceInPassword;
    if (noName && first.empty() && second.empty())
        return MasterVerdict::NothingTyped;
    if (noName && first == second && isTypable(first))
        return MasterVerdict::NoUserName;
    if (first.empty() && second.empty())
        return MasterVerdict::NoPassword;
    if (first == second && !isTypable(first)) // such a text is never empty
        return MasterVerdict::NotAscii;
    if (first != second)
        return MasterVerdict::PasswordsDiffer;
    // From here on the password is printable ASCII: its bytes are its characters.
    if (first.size() < minMasterLength)
        return MasterVerdict::TooShort;
    const bool hasLetters = std::any_of(first.begin(), first.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    const bool hasDigits = holdsClass(first, digits);
    const bool hasSymbols = holdsClass(first, symbols);
    // Each rule holds only what the rules before it leave open: past the first,
    // at most one of digits and symbols is missing.
    if (!hasDigits && !hasSymbols)
        return MasterVerdict::NeedDigitsAndSymbols;
    if (!hasLetters && !hasSymbols)
        return MasterVerdict::NeedSymbolsAndLetters;
    if (!hasLetters && !hasDigits)
        return MasterVerdict::NeedDigitsAndLetters;
    if (!hasDigits)
        return MasterVerdict::NeedDigits;
    if (!hasLetters)
        return MasterVerdict::NeedLetters;
    if (!hasSymbols)
        return MasterVerdict::NeedSymbols;
    return MasterVerdict::Accepted;
}

std::span<const RuleMessage> masterMessages(MasterVerdict verdict)
{
    const std::span<const RuleMessage> all = messages;
    switch (verdict) {
    case MasterVerdict::Accepted: return {};
    case MasterVerdict::SpaceInPassword: return all.subspan(0, 1);
    case MasterVerdict::NothingTyped: return all.subspan(1, 2);
    case MasterVerdict::NoUserName: return all.subspan(1, 1);
    case MasterVerdict::NoPassword: return all.subspan(2, 1);
    case MasterVerdict::NotAscii: return all.subspan(3, 1);
    case MasterVerdict::PasswordsDiffer: return all.subspan(4, 1);
    case MasterVerdict::TooShort: return all.subspan(5, 1);
    case MasterVerdict::NeedDigitsAndSymbols: return all.subspan(6, 1);
    case MasterVerdict::NeedSymbolsAndLetters: return all.subspan(7, 1);
    case MasterVerdict::NeedDigitsAndLetters: return all.subspan(8, 1);
    case MasterVerdict::NeedDigits: return all.subspan(9, 1);
    case MasterVerdict::NeedLetters: return all.subspan(10, 1);
    case MasterVerdict::NeedSymbols: return all.subspan(11, 1);
    }
    return {};
}

std::span<const RuleMessage> newMasterPasswordMessages(std::string_view first, std::string_view second)
{
    return masterMessages(judgeMasterPassword(UserName::Typed, first, second));
}

} // namespace vault
