// Invariant: no password leaves these commands but through `removed --show`,
// printed as show prints an entry; every write is made under the directory lock.
#include "cli/audit_report.h"
#include "cli/handlers.h"
#include "cli/removal_notes.h"
#include "cli/session.h"
#include "failure_text/failure_text.h"
#include "vault/bin.h"

#include <unistd.h>

#include <charconv>
#include <iostream>
#include <optional>

namespace cli {

namespace {

// The bin's item numbered by `text`, or a failure.
int chooseItem(Session& session, const vault::BinContents& bin, const std::string& text, const vault::BinItem*& item)
{
    std::size_t number = 0;
    // from_chars takes no sign or leading space. Empty text or a number too large sets the error,
    // and "3x" stops before the end, so all of these are refused as bad usage along with 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size() || number == 0)
        return session.fail(Usage, "N — номер строки из «removed»: целое число от 1.");
    // A well-formed number past the end is Refused, not Usage: with four items, "5" ends here and
    // "0" ends above.
    if (number > bin.items.size())
        return session.fail(Refused, "Строки " + text + " среди удаленных нет: их " + std::to_string(bin.items.size()) + ".");
    // The pointer leads into bin.items, so `bin` must outlive it and stay unchanged. It is set
    // only on success.
    item = &bin.items[number - 1];
    return Done;
}

// Reads the bin under `key`, telling what is left out.
int readBin(Session& session, const vault::VaultKey& key, vault::BinContents& bin)
{
    bin = vault::readBin(session.directory, key);
    if (bin.error)
        return session.fail(FileFailure, "Не удалось прочитать " + bin.fileName + ": " + failure_text::failureText(bin.error));
    // Skipped lines are a warning and not a failure: the command goes on with the items that were
    // read. The warnings go to stderr, which keeps the JSON on stdout whole.
    for (const std::size_t line : bin.damaged)
        session.err << "Строка " << line << " файла " << bin.fileName << " повреждена и пропущена.\n";
    if (bin.otherKey > 0)
        session.err << "Строк, зашифрованных другим мастер-паролем (другой машины), пропущено: " << bin.otherKey << ".\n";
    return Done;
}

// Whether the user agrees to `question`: --yes, or "да" on a terminal.
int confirm(Session& session, const std::string& question)
{
    if (session.options.has(option::yes))
        return Done;
    // With --password-stdin the input carries the password, and without a terminal nobody is there
    // to answer, so the question becomes a usage error instead of a read.
    if (session.options.has(option::passwordStdin) || ::isatty(STDIN_FILENO) != 1)
        return session.fail(Usage, question + " Подтвердите параметром --yes. Ничего не стерто.");
    session.err << question << " [да/нет] " << std::flush;
    std::string answer;
    // End of input counts as a refusal. The match is exact, so "Да" or "да" with a trailing space
    // refuses too.
    if (!std::getline(std::cin, answer) || (answer != "да" && answer != "д" && answer != "y" && answer != "yes"))
        return session.fail(Refused, "Ничего не стерто.");
    return Done;
}

// Prints pieces 0 and 1 of each item, the service and the login, and never piece 2, the password.
// The text is built whole before any of it is printed.
int list(Session& session, const vault::BinContents& bin)
{
    const std::string format = session.options.value(option::format).value_or("text");
    std::string text = format == "json" ? "[" : "";
    for (const vault::BinItem& item : bin.items) {
        const std::string when = vault::binTimeText(item.time);
        if (format == "json") {
            // As in the audit's JSON, the item numbered 1 opens the array and the others bring
            // their own comma.
            text += item.number == 1 ? "\n  {\"number\": " : ",\n  {\"number\": ";
            text += std::to_string(item.number) + ", \"when\": ";
            appendJsonString(text, when);
            text += ", \"service\": ";
            appendJsonString(text, piece(item.pieces, 0));
            text += ", \"login\": ";
            appendJsonString(text, piece(item.pieces, 1));
            text += ", \"what\": ";
            appendJsonString(text, vault::binReasonText(item.reason));
            text += "}";
        } else {
            text.append(std::to_string(item.number)).append("\t").append(when).append("\t").append(piece(item.pieces, 0))
                .append("\t").append(piece(item.pieces, 1)).append("\t").append(vault::binReasonText(item.reason)).append("\n");
        }
    }
    // An empty bin prints [] on one line in JSON and nothing at all as text.
    if (format == "json")
        text += bin.items.empty() ? "]\n" : "\n]\n";
    session.out << text << std::flush;
    // The flush before this makes a failed write show in the stream's state here.
    return session.out ? Done : session.failedOutput("список удаленных");
}

// The caller must hold the directory lock, which `removed` takes for both forgetting options.
// `items` is a view into `bin`: either all of its items or a single one.
int forget(Session& session, const vault::BinContents& bin, std::span<const vault::BinItem> items, const std::string& what)
{
    // Nothing is erased before the answer; a refusal returns its own status with the files
    // untouched.
    if (const int status = confirm(session, "Стереть навсегда " + what + "?"); status != Done)
        return status;
    const vault::BinForget forgotten = vault::forgetFromBin(session.directory, items);
    if (forgotten.error)
        return session.fail(FileFailure, "Не удалось стереть: " + failure_text::failureText(forgotten.error));
    session.err << "Стерто навсегда из " << bin.fileName << ": " << items.size() << ".";
    // Backups can hold the same items, so each one rewritten without them is named to the user.
    for (const std::string& backup : forgotten.backupsRewritten)
        session.err << " Переписана без них резервная копия " << backup << ".";
    session.err << "\n";
    return Done;
}

} // namespace

// Without an action option this lists the bin; --show, --forget and --forget-all each replace the
// listing. Wrong options are refused before the vault is unlocked.
int removed(Session& session)
{
    const Options& options = session.options;
    const std::string format = options.value(option::format).value_or("text");
    if (format != "text" && format != "json")
        return session.fail(Usage, "Укажите --format text или --format json.");
    // Each has() counts as 0 or 1, so the sum is the number of actions given.
    const int actions = options.has(option::showLine) + options.has(option::forget) + options.has(option::forgetAll);
    if (actions > 1)
        return session.fail(Usage, "Укажите одно из --show, --forget и --forget-all.");
    vault::VaultKey key;
    vault::BinContents bin;
    // Only forgetting writes, so listing and showing do not take the directory lock.
    const bool writes = options.has(option::forget) || options.has(option::forgetAll);
    if (const int status = writes ? session.lockAndUnlock(key) : session.unlock(key); status != Done)
        return status;
    if (const int status = readBin(session, key, bin); status != Done)
        return status;
    // This action needs no number, so it is settled before an item is chosen. An already empty bin
    // is a success and asks no question.
    if (options.has(option::forgetAll))
        return bin.items.empty() ? (session.err << "Удаленных записей нет.\n", Done)
                                 : forget(session, bin, bin.items, "все удаленные записи (" + std::to_string(bin.items.size()) + ")");
    const vault::BinItem* item = nullptr;
    // The check of `actions` lets at most one of these two through, so `item` is set once or stays
    // null.
    for (const std::string_view chosen : {option::showLine, option::forget})
        if (options.has(chosen))
            if (const int status = chooseItem(session, bin, *options.value(chosen), item); status != Done)
                return status;
    // A null item means that no action was asked for. Only the listing makes use of --format.
    if (!item)
        return list(session, bin);
    // The braces make a span of one item, so forget serves one line and the whole bin alike.
    if (options.has(option::forget))
        return forget(session, bin, {item, 1}, "строку " + std::to_string(item->number) + " («" + std::string(piece(item->pieces, 0)) + "»)");
    vault::SecureString text;
    text.append("Сервис: ").append(piece(item->pieces, 0)).append("\nЛогин: ").append(piece(item->pieces, 1))
        .append("\nПароль: ").append(piece(item->pieces, 2));
    return session.printSecret(text, "запись");
}

int restore(Session& session)
{
    vault::VaultKey key;
    vault::BinContents bin;
    const vault::BinItem* item = nullptr;
    // The lock comes before the bin is read, so the number is looked up in the same state of the
    // bin that is then changed, as far as other writers take the lock too.
    if (const int status = session.lockAndUnlock(key); status != Done)
        return status;
    if (const int status = readBin(session, key, bin); status != Done)
        return status;
    // front() relies on the command table, which demands one argument for this command.
    if (const int status = chooseItem(session, bin, session.options.arguments.front(), item); status != Done)
        return status;
    const vault::BinRestore restored = vault::restoreFromBin(session.directory, *item);
    if (restored.error)
        return session.fail(FileFailure, "Не удалось вернуть запись: " + failure_text::failureText(restored.error));
    // Either the entry takes the place of the one that had replaced it, which moves to the bin
    // while the old Passwords file is kept as a backup, or it is added at the end.
    session.err << "Запись «" << piece(item->pieces, 0) << "» возвращена"
                << (restored.replaced ? " на место записи, которая ее заменила; та теперь среди удаленных. Прежний файл "
                                        "Passwords сохранен как " + restored.backup + ".\n"
                                      : " в конец файла Passwords.\n");
    tellGroupLost(session, restored.groupLost);
    return Done;
}

} // namespace cli
