#pragma once
// The rules a new master password must pass, in the order the registration
// window has always judged them, and each verdict's messages in that window's
// own words. The texts are UTF-8, as typed; whoever shows the messages (the
// registration window, the companion) takes them from here.

#include "vault/rule_message.h"

#include <span>
#include <string_view>

namespace vault {

enum class MasterVerdict {
    Accepted,
    SpaceInPassword,
    NothingTyped,
    NoUserName,
    NoPassword,
    NotAscii,        // both passwords equal, and outside ASCII or holding a control character
    PasswordsDiffer,
    TooShort,        // under 8 characters
    NeedDigitsAndSymbols,
    NeedSymbolsAndLetters,
    NeedDigitsAndLetters,
    NeedDigits,
    NeedLetters,
    NeedSymbols,
};

// Whether the registration's user-name field holds anything: all the rules ask
// of the name. The name is never stored: the key file holds only the verifier
// and the salt, and nothing else asks for it again.
enum class UserName { Missing, Typed };

// The first rule that `first` and its repetition `second` break, or Accepted.
// The two rules of a missing name come second and third, after the one about
// spaces. Where no name is asked (changing the master password), a password is
// judged with UserName::Typed: those two never apply, and the rest keep their order.
[[nodiscard]] MasterVerdict judgeMasterPassword(UserName name, std::string_view first, std::string_view second);

// What the registration window shows for `verdict`: no message for Accepted, the
// user name's and then the password's for NothingTyped, one otherwise.
[[nodiscard]] std::span<const RuleMessage> masterMessages(MasterVerdict verdict);

// The messages of the first rule a new master password, typed twice, breaks,
// where no user name is asked (changing the master password); none when it passes.
[[nodiscard]] std::span<const RuleMessage> newMasterPasswordMessages(std::string_view first, std::string_view second);

} // namespace vault
