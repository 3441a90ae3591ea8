#include "vault/entry_rules.h"

#include "vault/charset.h"

#include <algorithm>

namespace vault {

EntryProblems checkEntry(std::string_view service, std::string_view login, std::string_view password)
{
    const bool latinOrDigit = std::any_of(service.begin(), service.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    EntryProblems problems;
    problems.serviceEmpty = service.empty();
    problems.loginEmpty = login.empty();
    problems.passwordEmpty = password.empty();
    problems.serviceUnusable = !service.empty() && (!latinOrDigit || !isAscii(service));
    problems.loginNotAscii = !isAscii(login);
    problems.passwordNotAscii = !isAscii(password);
    return problems;
}

} // namespace vault
