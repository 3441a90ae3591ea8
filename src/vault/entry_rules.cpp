/*
 * Judges an entry's three fields against the entry rules and turns the broken ones into messages
 * with their Russian wording. checkEntry sets one flag for each rule; entryMessages reads the
 * flags back in the order of everyEntryRule and picks which to tell, and entryMessageText gives a
 * picked message its one or two lines. Nothing is kept between calls.
 */
#include "vault/entry_rules.h"

#include "vault/charset.h"

#include <algorithm>

namespace vault {

namespace {

bool isEmptyFieldRule(EntryRule rule)
{
    return rule == EntryRule::ServiceEmpty || rule == EntryRule::LoginEmpty || rule == EntryRule::PasswordEmpty;
}

// The password's rule of the same kind as the login's `rule`, told with it in one message.
EntryRule passwordRuleBeside(EntryRule rule)
{
    // Only has sense for the login's two rules: any rule but LoginEmpty gives PasswordNotAscii, so
    // entryMessages checks that the rule is the login's first.
    return rule == EntryRule::LoginEmpty ? EntryRule::PasswordEmpty : EntryRule::PasswordNotAscii;
}

} // namespace

bool EntryProblems::any() const { return std::find(broken_.begin(), broken_.end(), true) != broken_.end(); }

std::vector<EntryRule> EntryProblems::broken() const
{
    std::vector<EntryRule> rules;
    // Walks everyEntryRule, whose order entryMessages relies on to stop at the first rule of the
    // other kind.
    std::copy_if(everyEntryRule.begin(), everyEntryRule.end(), std::back_inserter(rules),
                 [this](EntryRule rule) { return breaks(rule); });
    return rules;
}

EntryProblems checkEntry(std::string_view service, std::string_view login, std::string_view password)
{
    const bool latinOrDigit = std::any_of(service.begin(), service.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    EntryProblems problems;
    problems.set(EntryRule::ServiceEmpty, service.empty());
    problems.set(EntryRule::LoginEmpty, login.empty());
    problems.set(EntryRule::PasswordEmpty, password.empty());
    // An empty name breaks ServiceEmpty alone. "---" fails here for want of a letter or digit,
    // while "mail-2" passes.
    problems.set(EntryRule::ServiceUnusable, !service.empty() && (!latinOrDigit || !isAscii(service)));
    problems.set(EntryRule::LoginNotAscii, !isAscii(login));
    problems.set(EntryRule::PasswordNotAscii, !isAscii(password));
    return problems;
}

std::vector<EntryMessage> entryMessages(const EntryProblems& problems)
{
    const std::vector<EntryRule> broken = problems.broken();
    std::vector<EntryMessage> messages;
    for (const EntryRule rule : broken) {
        if (isEmptyFieldRule(rule) != isEmptyFieldRule(broken.front()))
            break; // the characters are told only once no field is empty
        // With LoginEmpty, PasswordEmpty and ServiceUnusable broken, the first gives {LoginEmpty,
        // true}, the second is skipped here, and the third ends the loop above.
        if (!messages.empty() && messages.back().withPassword)
            continue; // this is the password's rule, told with the login's
        const bool login = rule == EntryRule::LoginEmpty || rule == EntryRule::LoginNotAscii;
        messages.push_back({rule, login && problems.breaks(passwordRuleBeside(rule))});
    }
    return messages;
}

RuleMessage entryMessageText(EntryMessage message)
{
    switch (message.rule) {
    case EntryRule::ServiceEmpty: return {"Это поле не может быть пустым!"};
    case EntryRule::LoginEmpty: return {message.withPassword ? "Укажите логин и пароль!" : "Укажите логин!"};
    case EntryRule::PasswordEmpty: return {"Укажите пароль!"};
    case EntryRule::ServiceUnusable: return {"В названии сервиса можно использовать", "только латинский алфавит и цифры"};
    case EntryRule::LoginNotAscii:
        return message.withPassword ? RuleMessage{"Логин и пароль не могут", "содержать такие символы!"}
                                    : RuleMessage{"Логин не может содержать такие символы!"};
    case EntryRule::PasswordNotAscii: return {"Пароль не может содержать такие символы!"};
    }
    // Reached only by a value outside the enum; without a default label the compiler can warn of a
    // rule left out.
    return {std::string_view()};
}

} // namespace vault
