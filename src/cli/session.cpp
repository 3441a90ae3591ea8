// Invariant: a step that fails has told why on err and returned the exit
// status; a step that succeeds has written nothing to out.
#include "cli/session.h"

#include "cli/damaged_lines.h"
#include "cli/master_prompt.h"
#include "failure_text/failure_text.h"
#include "vault/charset.h"
#include "vault/password_generator.h"

#include <charconv>

namespace cli {

std::string_view piece(const vault::Pieces& pieces, std::size_t index)
{
    return index < pieces.size() ? std::string_view(pieces[index].data(), pieces[index].size()) : std::string_view();
}

bool parseLength(const std::string& text, std::size_t& length)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    return error == std::errc() && end == text.data() + text.size() && length >= vault::minGeneratedLength
        && length <= vault::maxGeneratedLength;
}

std::string lengthProblem(const std::string& text)
{
    return "Длина пароля — число от " + std::to_string(vault::minGeneratedLength) + " до "
        + std::to_string(vault::maxGeneratedLength) + ", а не " + text + ".";
}

Session::Session(const Options& given, std::ostream& output, std::ostream& errors)
    : options(given), out(output), err(errors), directory(given.directoryName())
{
}

int Session::fail(int status, const std::string& message)
{
    err << message << '\n';
    return status;
}

std::optional<vault::VaultKey> Session::unlock(int& status)
{
    std::string problem;
    const auto typed = readMasterPassword(options.has("--password-stdin"), problem);
    if (!typed) {
        status = fail(Usage, problem);
        return std::nullopt;
    }
    if (!vault::isAscii(*typed)) {
        status = fail(WrongMaster, "Мастер-пароль не может содержать такие символы!");
        return std::nullopt;
    }
    vault::MasterCheck check = vault::checkMaster(directory, *typed);
    switch (check.outcome) {
    case vault::MasterCheck::Outcome::Match:
        return std::move(check.key);
    case vault::MasterCheck::Outcome::Mismatch:
        status = fail(WrongMaster, "Неверный мастер-пароль!");
        break;
    case vault::MasterCheck::Outcome::KeyFileUnreadable:
        status = fail(FileFailure, "Не удалось прочитать файл Key: " + failure_text::failureText(check.error)
                                       + (check.error == std::errc::no_such_file_or_directory
                                              ? "\nЗапустите команду в каталоге менеджера паролей или укажите --directory КАТАЛОГ."
                                              : ""));
        break;
    }
    return std::nullopt;
}

bool Session::scan(const vault::VaultKey& key, const std::function<void(const vault::StoreLine&)>& visit,
                   vault::StoreScan& result, int& status)
{
    result = vault::scanRecords(directory, key, [&visit](const vault::StoreLine& line) {
        visit(line);
        return true;
    });
    if (result.error && result.error != std::errc::no_such_file_or_directory) {
        status = fail(FileFailure, "Не удалось прочитать файл Passwords: " + failure_text::failureText(result.error));
        return false;
    }
    return true;
}

int Session::forEachEntry(const vault::VaultKey& key, const std::function<void(vault::Pieces&)>& visit)
{
    int status = Done;
    bool damaged = false;
    vault::StoreScan scanned;
    if (!scan(key, [&](const vault::StoreLine& line) {
            if (line.fault != vault::RecordFault::None) {
                damaged = true;
                err << damagedLineText(line);
            } else if (!damaged) {
                visit(line.pieces);
            }
        }, scanned, status))
        return status;
    if (damaged)
        return fail(Refused, "Файл Passwords поврежден: «check» покажет строки, «salvage» спасет остальные.");
    return Done;
}

int Session::forEachEntry(const std::function<void(vault::Pieces&)>& visit)
{
    int status = Done;
    const auto key = unlock(status);
    if (!key)
        return status;
    return forEachEntry(*key, visit);
}

int Session::readEntries(const vault::VaultKey& key, vault::Entries& entries)
{
    return forEachEntry(key, [&entries](vault::Pieces& pieces) { entries.push_back(std::move(pieces)); });
}

int Session::readEntries(vault::Entries& entries)
{
    int status = Done;
    const auto key = unlock(status);
    return key ? readEntries(*key, entries) : status;
}

std::optional<std::size_t> Session::chooseEntry(const vault::Entries& entries, int& status)
{
    if (const auto number = options.value("--number")) {
        std::size_t chosen = 0;
        const auto [end, error] = std::from_chars(number->data(), number->data() + number->size(), chosen);
        if (error != std::errc() || end != number->data() + number->size() || chosen == 0) {
            status = fail(Usage, "Номер записи — целое число от 1: " + *number + ".");
            return std::nullopt;
        }
        if (chosen > entries.size()) {
            status = fail(Refused, "Записи с номером " + *number + " нет: записей " + std::to_string(entries.size()) + ".");
            return std::nullopt;
        }
        return chosen - 1;
    }
    if (options.arguments.empty()) {
        status = fail(Usage, "Укажите СЕРВИС или --number N.");
        return std::nullopt;
    }
    const std::string& service = options.arguments.front();
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (piece(entries[i], 0) == service)
            matches.push_back(i);
    if (matches.size() == 1)
        return matches.front();
    if (matches.empty()) {
        status = fail(Refused, "Записи с сервисом «" + service + "» нет: «list --numbers» покажет все.");
        return std::nullopt;
    }
    err << "Сервис «" << service << "» есть в нескольких записях; выберите одну по --number N:\n";
    for (const std::size_t i : matches)
        err << i + 1 << '\t' << piece(entries[i], 1) << '\n';
    status = Refused;
    return std::nullopt;
}

std::optional<vault::VaultKey> Session::lockAndUnlock(int& status)
{
    if (!directory.lockExclusively())
        return unlock(status);
    status = fail(FileFailure, "Менеджер паролей или другая копия password-manager-cli открыты в этом каталоге: "
                               "закройте их и повторите. Ничего не изменено.");
    return std::nullopt;
}

std::optional<vault::SecureString> Session::newEntryPassword(int& status)
{
    if (const auto generate = options.value("--generate")) {
        std::size_t length = vault::defaultGeneratedLength;
        if (!generate->empty() && !parseLength(*generate, length)) {
            status = fail(Usage, lengthProblem(*generate));
            return std::nullopt;
        }
        auto password = vault::generatePassword(length);
        if (!password)
            status = fail(FileFailure, "Генератор случайных чисел OpenSSL не сработал.");
        return password;
    }
    std::string problem;
    auto password = readEntryPassword(options.has("--password-stdin"), problem);
    if (!password)
        status = fail(Usage, problem);
    return password;
}

} // namespace cli
