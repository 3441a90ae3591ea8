// Invariant: add, edit and remove change the store only while holding the
// directory lock, after the master password matched and the entry passed the
// add-entry rules; add appends one line, edit and remove replace the store
// whole, every other line keeping its bytes and its place.
#include "cli/handlers.h"
#include "cli/session.h"
#include "failure_text/failure_text.h"
#include "vault/charset.h"
#include "vault/entry_rules.h"
#include "vault/record.h"
#include "vault/store_replace.h"

namespace cli {

namespace {

// The add-entry window's messages for the first rule that fails, in its order:
// empty fields first, then the characters; in each, the service's message, then
// one for the login and the password together, or for either alone.
std::string ruleMessage(const vault::EntryProblems& problems)
{
    std::string message;
    const auto add = [&message](const char* text) {
        if (!message.empty())
            message += ' ';
        message += text;
    };
    const auto pair = [&add](bool login, bool password, const char* both, const char* loginOnly, const char* passwordOnly) {
        if (login || password)
            add(login && password ? both : login ? loginOnly : passwordOnly);
    };
    if (problems.serviceEmpty || problems.loginEmpty || problems.passwordEmpty) {
        if (problems.serviceEmpty)
            add("Название сервиса: Это поле не может быть пустым!");
        pair(problems.loginEmpty, problems.passwordEmpty, "Укажите логин и пароль!", "Укажите логин!", "Укажите пароль!");
        return message;
    }
    if (problems.serviceUnusable)
        add("В названии сервиса можно использовать только латинский алфавит и цифры.");
    pair(problems.loginNotAscii, problems.passwordNotAscii, "Логин и пароль не могут содержать такие символы!",
         "Логин не может содержать такие символы!", "Пароль не может содержать такие символы!");
    return message;
}

// Seals an entry that passed the rules; nothing (with the message told and `status` set) otherwise.
std::optional<std::string> seal(Session& session, const vault::VaultKey& key, std::string_view service,
                                std::string_view login, std::string_view password, const char* nothingDone, int& status)
{
    const vault::EntryProblems problems = vault::checkEntry(service, login, password);
    if (problems.any()) {
        status = session.fail(Refused, ruleMessage(problems) + " " + nothingDone);
        return std::nullopt;
    }
    auto record = vault::encodeRecord(key, vault::makeSalt(), service, login, password);
    if (!record)
        status = session.fail(FileFailure, std::string("Не удалось зашифровать запись. ") + nothingDone);
    return record;
}

// The entry the command names, read under the directory lock, with the key and every entry.
struct ChosenEntry {
    std::optional<vault::VaultKey> key;
    vault::Entries entries;
    std::size_t index = 0;
    [[nodiscard]] const vault::Pieces& entry() const { return entries[index]; }
    [[nodiscard]] std::string number() const { return std::to_string(index + 1); }
};

// Fills `chosen`; false, with the message told and `status` set, when there is no such entry.
bool lockAndChoose(Session& session, ChosenEntry& chosen, int& status)
{
    if (session.options.has("--number") && !session.options.arguments.empty()) {
        status = session.fail(Usage, "Укажите СЕРВИС или --number N, но не оба.");
        return false;
    }
    if (!(chosen.key = session.lockAndUnlock(status)) || (status = session.readEntries(*chosen.key, chosen.entries)) != Done)
        return false;
    const auto index = session.chooseEntry(chosen.entries, status);
    chosen.index = index.value_or(0);
    return index.has_value();
}

// Replaces the store with line `number` changed to `record`, or removed; Done or FileFailure.
int replaceLine(Session& session, std::size_t number, std::optional<std::string_view> record, const std::string& done)
{
    const vault::StoreReplace replaced = vault::replaceStoreLine(session.directory, number, record);
    if (replaced.error)
        return session.fail(FileFailure, "Не удалось записать файл Passwords: " + failure_text::failureText(replaced.error)
                                             + " Ничего не изменено.");
    session.err << done << " Прежний файл Passwords сохранен как " << replaced.backup << ".\n";
    return Done;
}

void printGenerated(Session& session, const vault::SecureString& password)
{
    session.out.write(password.data(), static_cast<std::streamsize>(password.size())) << '\n';
    session.out.flush();
}

} // namespace

int add(Session& session)
{
    const std::string& service = session.options.arguments[0];
    const std::string& login = session.options.arguments[1];
    int status = Done;
    const auto key = session.lockAndUnlock(status);
    if (!key)
        return status;
    const auto password = session.newEntryPassword(status);
    if (!password)
        return status;
    const auto record = seal(session, *key, service, login, *password, "Ничего не добавлено.", status);
    if (!record)
        return status;
    if (const std::error_code error = vault::appendRecord(session.directory, *record))
        return session.fail(FileFailure, "Не удалось записать файл Passwords: " + failure_text::failureText(error)
                                             + " Ничего не добавлено.");
    if (session.options.has("--generate"))
        printGenerated(session, *password);
    session.err << "Запись «" << service << "» добавлена.\n";
    return Done;
}

int edit(Session& session)
{
    const Options& options = session.options;
    const bool newPassword = options.has("--new-password") || options.has("--generate");
    if (options.has("--new-password") && options.has("--generate"))
        return session.fail(Usage, "Укажите --new-password или --generate, но не оба.");
    if (!newPassword && !options.has("--service") && !options.has("--login"))
        return session.fail(Usage, "Укажите, что изменить: --service, --login, --new-password или --generate.");
    int status = Done;
    ChosenEntry chosen;
    if (!lockAndChoose(session, chosen, status))
        return status;
    const vault::Pieces& entry = chosen.entry();
    const std::string number = chosen.number();
    if (entry.size() != 3) // its other pieces would be lost
        return session.fail(Refused, "Запись " + number + " состоит не из трех частей: ее нельзя изменить. Ничего не изменено.");
    std::optional<vault::SecureString> password;
    if (newPassword && !(password = session.newEntryPassword(status)))
        return status;
    const std::string service = options.value("--service").value_or(std::string(piece(entry, 0)));
    const std::string login = options.value("--login").value_or(std::string(piece(entry, 1)));
    const auto record = seal(session, *chosen.key, service, login, password ? std::string_view(*password) : piece(entry, 2),
                             "Ничего не изменено.", status);
    if (!record)
        return status;
    if ((status = replaceLine(session, chosen.index + 1, *record, "Запись " + number + " изменена.")) == Done
        && options.has("--generate"))
        printGenerated(session, *password);
    return status;
}

int remove(Session& session)
{
    int status = Done;
    ChosenEntry chosen;
    if (!lockAndChoose(session, chosen, status))
        return status;
    return replaceLine(session, chosen.index + 1, std::nullopt,
                       "Запись " + chosen.number() + " («" + std::string(piece(chosen.entry(), 0)) + "») удалена.");
}

} // namespace cli
