#pragma once
// The rules a new entry must pass before it is saved, whichever way it comes in
// (the add-entry window, the companion's add and edit, an import), and the one
// order in which every front end tells the rules an entry breaks.

#include "vault/rule_message.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace vault {

// Every rule, in the order they are told: the empty fields first, then the
// characters; in each, the service's, the login's, the password's.
enum class EntryRule {
    ServiceEmpty,
    LoginEmpty,
    PasswordEmpty,
    ServiceUnusable, // a service name needs a Latin letter or a digit, and only ASCII, which is all a store holds
    LoginNotAscii,
    PasswordNotAscii,
};
inline constexpr std::array everyEntryRule = {EntryRule::ServiceEmpty,    EntryRule::LoginEmpty,
                                              EntryRule::PasswordEmpty,   EntryRule::ServiceUnusable,
                                              EntryRule::LoginNotAscii,   EntryRule::PasswordNotAscii};

class EntryProblems {
public:
    void set(EntryRule rule, bool broken) { broken_[index(rule)] = broken; }
    [[nodiscard]] bool breaks(EntryRule rule) const { return broken_[index(rule)]; }
    [[nodiscard]] bool any() const;
    // The rules broken, in the order they are told.
    [[nodiscard]] std::vector<EntryRule> broken() const;

private:
    static std::size_t index(EntryRule rule) { return static_cast<std::size_t>(rule); }
    std::array<bool, everyEntryRule.size()> broken_ {};
};

// The fields as UTF-8 bytes; every rule is judged.
[[nodiscard]] EntryProblems checkEntry(std::string_view service, std::string_view login, std::string_view password);

// One message of the add-entry window: the rule it tells and, for a rule of the
// login, whether it tells the password's rule of the same kind with it.
struct EntryMessage {
    EntryRule rule;
    bool withPassword = false;
    bool operator==(const EntryMessage&) const = default;
};

// What the add-entry window tells, in the rules' order: only the empty fields
// when one is empty, else the characters; the login's and the password's rule
// of a kind in one message when both are broken.
[[nodiscard]] std::vector<EntryMessage> entryMessages(const EntryProblems& problems);

// The add-entry window's own words for a message.
[[nodiscard]] RuleMessage entryMessageText(EntryMessage message);

} // namespace vault
