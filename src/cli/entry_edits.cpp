// Invariant: add, edit and remove change the store only while holding the
// directory lock, after the master password matched and the entry passed the
// add-entry rules; add appends one line, edit and remove replace the store
// whole, every other line keeping its bytes and its place.
#include "cli/handlers.h"
#include "cli/removal_notes.h"
#include "cli/rule_text.h"
#include "cli/session.h"
#include "failure_text/failure_text.h"
#include "vault/entry_edit.h"
#include "vault/entry_rules.h"
#include "vault/store_replace.h"

namespace cli {

namespace {

// The add-entry window's messages for the rules the entry breaks, on one line.
std::string ruleMessage(const vault::EntryProblems& problems)
{
    std::string message;
    for (const vault::EntryMessage& rule : vault::entryMessages(problems)) {
        if (!message.empty())
            message += ' ';
        // The window shows this one beside the service's field; here it needs the field's name.
        if (rule.rule == vault::EntryRule::ServiceEmpty)
            message += "Название сервиса: ";
        message += ruleText(vault::entryMessageText(rule));
    }
    return message;
}

// Seals an entry that passed the rules into `record`.
int seal(Session& session, const vault::VaultKey& key, std::string_view service, std::string_view login,
         std::string_view password, const char* nothingDone, std::string& record)
{
    vault::SealedEntry sealed = vault::sealEntry(key, service, login, password);
    if (sealed.problems.any())
        return session.fail(Refused, ruleMessage(sealed.problems) + " " + nothingDone);
    if (!sealed.record)
        return session.fail(FileFailure, std::string("Не удалось зашифровать запись. ") + nothingDone);
    record = std::move(*sealed.record);
    return Done;
}

// The entry the command names, read under the directory lock, with the key and every entry.
struct ChosenEntry {
    vault::VaultKey key;
    vault::Entries entries;
    std::size_t index = 0;
    [[nodiscard]] const vault::Pieces& entry() const { return entries[index]; }
    [[nodiscard]] std::string number() const { return std::to_string(index + 1); }
};

// Fills `chosen`.
int lockAndChoose(Session& session, ChosenEntry& chosen)
{
    if (const int status = session.entryNamedOnce(); status != Done)
        return status;
    if (const int status = session.lockAndUnlock(chosen.key); status != Done)
        return status;
    if (const int status = session.readEntries(chosen.key, chosen.entries); status != Done)
        return status;
    return session.chooseEntry(chosen.entries, chosen.index);
}

// Replaces the store with line `number` changed to `record`, or removed.
// A generated password is shown before it is saved: one that cannot be shown is
// not saved. Done at once when the password was not generated.
int showGenerated(Session& session, std::string_view password, std::string_view nothingDone)
{
    return session.options.has(option::generate) ? session.printSecret(password, "созданный пароль", nothingDone) : Done;
}

int replaceLine(Session& session, std::size_t number, std::optional<std::string> record, const std::string& done)
{
    const vault::StoreReplace replaced = vault::replaceStoreLines(session.directory, {{number, std::move(record), {}}}, {});
    if (replaced.error)
        return session.fail(FileFailure, "Не удалось записать файл "
                                             + (replaced.failedFile.empty() ? "Passwords" : replaced.failedFile) + ": "
                                             + failure_text::failureText(replaced.error) + " Ничего не изменено.");
    session.err << done << " Прежний файл Passwords сохранен как " << replaced.backup << ".\n";
    tellGroupLost(session, replaced.groupLost);
    return Done;
}

} // namespace

int add(Session& session)
{
    const std::string& service = session.options.arguments[0];
    const std::string& login = session.options.arguments[1];
    vault::VaultKey key;
    vault::SecureString password;
    std::string record;
    if (const int status = session.lockAndUnlock(key); status != Done)
        return status;
    if (const int status = session.newEntryPassword(password); status != Done)
        return status;
    if (const int status = seal(session, key, service, login, password, "Ничего не добавлено.", record); status != Done)
        return status;
    if (const int status = showGenerated(session, password, "Ничего не добавлено."); status != Done)
        return status;
    if (const std::error_code error = vault::appendRecord(session.directory, record))
        return session.fail(FileFailure, "Не удалось записать файл Passwords: " + failure_text::failureText(error)
                                             + " Ничего не добавлено.");
    session.err << "Запись «" << service << "» добавлена.\n";
    return Done;
}

int edit(Session& session)
{
    const Options& options = session.options;
    const bool newPassword = options.has(option::newPassword) || options.has(option::generate);
    if (options.has(option::newPassword) && options.has(option::generate))
        return session.fail(Usage, "Укажите --new-password или --generate, но не оба.");
    if (!newPassword && !options.has(option::service) && !options.has(option::login))
        return session.fail(Usage, "Укажите, что изменить: --service, --login, --new-password или --generate.");
    ChosenEntry chosen;
    if (const int status = lockAndChoose(session, chosen); status != Done)
        return status;
    const vault::Pieces& entry = chosen.entry();
    const std::string number = chosen.number();
    if (entry.size() != 3) // its other pieces would be lost
        return session.fail(Refused, "Запись " + number + " состоит не из трех частей: ее нельзя изменить. Ничего не изменено.");
    vault::SecureString password(piece(entry, 2));
    if (const int status = newPassword ? session.newEntryPassword(password) : Done; status != Done)
        return status;
    const std::string service = options.value(option::service).value_or(std::string(piece(entry, 0)));
    const std::string login = options.value(option::login).value_or(std::string(piece(entry, 1)));
    std::string record;
    if (const int status = seal(session, chosen.key, service, login, password, "Ничего не изменено.", record); status != Done)
        return status;
    if (const int status = showGenerated(session, password, "Ничего не изменено."); status != Done)
        return status;
    return replaceLine(session, chosen.index + 1, std::move(record), "Запись " + number + " изменена.");
}

int remove(Session& session)
{
    ChosenEntry chosen;
    if (const int status = lockAndChoose(session, chosen); status != Done)
        return status;
    return replaceLine(session, chosen.index + 1, std::nullopt,
                       "Запись " + chosen.number() + " («" + std::string(piece(chosen.entry(), 0)) + "») удалена.");
}

} // namespace cli
