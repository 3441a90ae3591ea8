/*
 * Turns parsed CSV rows into entries ready to be added, and gives a reason for each row it
 * refuses. importRows() finds the columns by their names in the header, builds an entry from each
 * later row and hands it to reasonsFor(), where an empty answer means accepted. A bad row is
 * refused alone, but a header problem ends the import before any row is judged. The caller runs
 * wipe() once it is done with the accepted entries.
 */
#include "cli/import_csv.h"

#include "vault/charset.h"
#include "vault/entry_rules.h"
#include "vault/record.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace cli {

namespace {

// Changes only ASCII letters and strips only spaces, so " Title " becomes "title" while the bytes
// of UTF-8 names stay as they are.
std::string lowerTrimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
    return lower;
}

// The order of `names` is the order of preference, whatever the order of columns: for {"title",
// "name"} the header "name,title" gives 1. The names must be lower-case, since the header already
// is and the match is exact.
std::optional<std::size_t> column(const std::vector<std::string>& header, std::initializer_list<std::string_view> names)
{
    for (std::string_view name : names)
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name)
                return i;
    return std::nullopt;
}

// The host of an address such as "https://mail.example.org:443/login", or the text itself.
vault::SecureString hostOf(std::string_view url)
{
    if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos)
        url.remove_prefix(scheme + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    if (const std::size_t at = url.rfind('@'); at != std::string_view::npos)
        url.remove_prefix(at + 1);
    return vault::SecureString(url.substr(0, url.find(':')));
}

// Why a row breaks `rule`, in the import's own words (every rule broken is listed).
std::string_view reasonFor(vault::EntryRule rule)
{
    // A new rule needs a case here: if it were the only one broken, its empty reason would make
    // importRows() accept the row.
    switch (rule) {
    case vault::EntryRule::ServiceEmpty: return "название сервиса пустое";
    case vault::EntryRule::LoginEmpty: return "логин пустой";
    case vault::EntryRule::PasswordEmpty: return "пароль пустой";
    case vault::EntryRule::ServiceUnusable: return "в названии сервиса можно использовать только латинский алфавит и цифры";
    case vault::EntryRule::LoginNotAscii: return "логин содержит недопустимые символы (только ASCII)";
    case vault::EntryRule::PasswordNotAscii: return "пароль содержит недопустимые символы (только ASCII)";
    }
    return {};
}

// The reasons a row is refused, in the order the rules are told.
std::string reasonsFor(const ImportedEntry& entry)
{
    const vault::EntryProblems problems = vault::checkEntry(entry.service, entry.login, entry.password);
    std::string reasons;
    auto add = [&reasons](std::string_view reason) { reasons.append(reasons.empty() ? "" : "; ").append(reason); };
    for (const vault::EntryRule rule : problems.broken())
        add(reasonFor(rule));
    // Judged by its longest possible record, with the longest salt a save draws.
    if (!problems.any()
        && vault::recordSize(vault::saltMaxLength, entry.service.size(), entry.login.size(), entry.password.size())
            > vault::maxRecordSize)
        add("запись слишком длинная");
    return reasons;
}

void wipeText(vault::SecureString& text)
{
    // Must come before clear(), after which size() is 0 and nothing would be overwritten.
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

} // namespace

CsvImport importRows(const std::vector<CsvRow>& rows)
{
    CsvImport result;
    if (rows.empty()) {
        result.headerProblem = "в файле нет строки заголовка";
        return result;
    }
    std::vector<std::string> header;
    header.reserve(rows.front().fields.size());
    for (const vault::SecureString& name : rows.front().fields)
        header.push_back(lowerTrimmed(name));
    const auto service = column(header, {"title", "name"});
    const auto url = column(header, {"url", "login_uri"});
    const auto login = column(header, {"username", "login_username"});
    const auto password = column(header, {"password", "login_password"});
    // Either column will do for the service, so the loop may use *url whenever service is unset.
    if (!service && !url)
        result.headerProblem = "в заголовке нет столбца с названием сервиса (title, name или url)";
    else if (!login)
        result.headerProblem = "в заголовке нет столбца с логином (username или login_username)";
    else if (!password)
        result.headerProblem = "в заголовке нет столбца с паролем (password или login_password)";
    if (!result.headerProblem.empty())
        return result;

    for (auto row = rows.begin() + 1; row != rows.end(); ++row) {
        // Equal widths keep the column indexes within the row. With 3 header columns, a row of 4
        // fields is refused even if the fourth is empty.
        if (row->fields.size() != header.size()) {
            result.refused.push_back({row->line, "полей " + std::to_string(row->fields.size()) + ", а в заголовке "
                                                     + std::to_string(header.size())});
            continue;
        }
        ImportedEntry entry;
        entry.line = row->line;
        // Firefox names no service: its address stands for it.
        entry.service = service ? row->fields[*service] : hostOf(row->fields[*url]);
        entry.login = row->fields[*login];
        entry.password = row->fields[*password];
        if (std::string reasons = reasonsFor(entry); !reasons.empty()) {
            result.refused.push_back({entry.line, std::move(reasons)});
            wipeText(entry.login);
            wipeText(entry.password);
            continue;
        }
        result.accepted.push_back(std::move(entry));
    }
    return result;
}

// Refused rows need no wiping, as their reasons hold fixed texts and field counts, not cell
// contents. The rows given to importRows() keep their own copies, which this does not reach.
void wipe(CsvImport& import)
{
    for (ImportedEntry& entry : import.accepted) {
        wipeText(entry.service);
        wipeText(entry.login);
        wipeText(entry.password);
    }
}

} // namespace cli
