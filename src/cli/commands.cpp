// Invariant: the command table below is the only place a command is named; each
// handler here reads the store and writes nothing to the vault directory.
#include "cli/commands.h"

#include "cli/command_table.h"
#include "cli/damaged_lines.h"
#include "cli/handlers.h"
#include "cli/help_texts.h"
#include "cli/options.h"
#include "cli/session.h"
#include "failure_text/failure_text.h"
#include "files/write_policy.h"
#include "search/entry_search.h"
#include "vault/key_file.h"
#include "vault/password_generator.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace cli {

namespace {

// Declared ahead because the table below points to it, while its body looks commands up in that
// table.
int showHelp(Session& session);

// A row without a scope belongs only to the commands that list it. The array's size must match the
// rows: one row too many does not compile, and one too few leaves a row with an empty name that
// findOption would match.
const std::array<OptionRow, 25> optionRows = {{
    {option::passwordStdin, OptionKind::Flag, OptionScope::EveryCommand},
    {option::directory, OptionKind::Value, OptionScope::EveryCommand},
    {option::help, OptionKind::Flag, OptionScope::EveryCommand},
    {option::version, OptionKind::Flag, OptionScope::NoCommand},
    {option::format, OptionKind::Value},
    {option::output, OptionKind::Value},
    {option::toTerminal, OptionKind::Flag},
    {option::skipInvalid, OptionKind::Flag},
    {option::numbers, OptionKind::Flag},
    {option::number, OptionKind::Value},
    {option::passwordOnly, OptionKind::Flag},
    {option::generate, OptionKind::OptionalValue},
    {option::service, OptionKind::Value},
    {option::login, OptionKind::Value},
    {option::newPassword, OptionKind::Flag},
    {option::breaches, OptionKind::Value},
    {option::dryRun, OptionKind::Flag},
    {option::key, OptionKind::Value},
    {option::acceptAgreement, OptionKind::Flag},
    {option::keepRemoved, OptionKind::Flag},
    {option::seconds, OptionKind::Value},
    {option::showLine, OptionKind::Value},
    {option::forget, OptionKind::Value},
    {option::forgetAll, OptionKind::Flag},
    {option::yes, OptionKind::Flag},
}};

// The number is the fewest arguments and the list of names gives the most: `show` takes none or
// one, `add` exactly two. `merge` sets repeatsLastArgument, so its file may be given many times.
// `clip` names login in its last column because there it is a bare flag, while `edit` gives it a
// value.
const std::vector<CommandRow> commands = {
    {"init", {option::acceptAgreement}, 0, {}, initVault, help::init},
    {"check", {}, 0, {}, check, help::check},
    {"list", {option::numbers}, 0, {}, list, help::list},
    {"find", {}, 1, {"ТЕКСТ"}, find, help::find},
    {"show", {option::number, option::passwordOnly}, 0, {"СЕРВИС"}, show, help::show},
    {"clip", {option::number, option::login, option::seconds}, 0, {"СЕРВИС"}, clip, help::clip, false, {option::login}},
    {"add", {option::generate}, 2, {"СЕРВИС", "ЛОГИН"}, add, help::add},
    {"edit", {option::number, option::service, option::login, option::newPassword, option::generate}, 0, {"СЕРВИС"}, edit,
     help::edit},
    {"remove", {option::number}, 0, {"СЕРВИС"}, remove, help::remove},
    {"generate", {}, 0, {"ДЛИНА"}, generate, help::generate},
    {"export", {option::format, option::output, option::toTerminal}, 0, {}, exportEntries, help::exportEntries},
    {"import", {option::format, option::skipInvalid}, 1, {"ФАЙЛ"}, importEntries, help::importEntries},
    {"salvage", {option::output}, 0, {}, salvage, help::salvage},
    {"audit", {option::breaches, option::format}, 0, {}, audit, help::audit},
    {"removed", {option::format, option::showLine, option::forget, option::forgetAll, option::yes}, 0, {}, removed,
     help::removed},
    {"restore", {}, 1, {"N"}, restore, help::restore},
    {"merge", {option::dryRun, option::key, option::keepRemoved}, 0, {"ФАЙЛ"}, merge, help::merge, true},
    {"change-master", {}, 0, {}, changeMaster, help::changeMaster},
    {"help", {}, 0, {"КОМАНДА"}, showHelp, help::help},
};

int showHelp(Session& session)
{
    // Plain `help` prints the general text; with a name, it prints the same text as that command's
    // --help.
    if (session.options.arguments.empty()) {
        session.out << help::general;
        return Done;
    }
    const std::string& name = session.options.arguments.front();
    const CommandRow* row = findCommand(name);
    if (!row)
        return session.fail(Usage, unknownCommandText(name));
    session.out << row->help;
    return Done;
}

} // namespace

std::span<const CommandRow> commandTable() { return commands; }

namespace {

// The edits (a letter added, dropped or changed) that turn `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    // One row of the distance table is kept instead of all of them. After pass i, row[j] holds the
    // edits that turn the first i bytes of `a` into the first j bytes of `b`. It starts at j,
    // since an empty `a` needs j additions.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous pass's value at j - 1, which the loop has overwritten by the time it
        // is needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three choices are dropping a letter of `a`, adding one of `b`, and changing a
            // letter, which is free when the two are equal. For "lst" and "list" the result is 1,
            // the added "i".
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string unknownCommandText(std::string_view name)
{
    std::string text = "Неизвестная команда " + std::string(name) + ".";
    const CommandRow* nearest = nullptr;
    std::size_t best = 0;
    // Half the length keeps short names strict: "add" allows one edit, since 2 * 2 is more than 3,
    // while "list" allows two.
    for (const CommandRow& row : commands)
        // Near: at most two edits, and at most half of the command's letters.
        if (const std::size_t distance = editDistance(name, row.name);
            distance <= 2 && 2 * distance <= row.name.size() && (!nearest || distance < best)) {
            // Only a smaller distance replaces the choice, so on a tie the earlier row of the
            // table stays: "lsit" is two edits from init, list and edit, and init is suggested.
            nearest = &row;
            best = distance;
        }
    if (nearest)
        text += " Возможно, имелась в виду команда " + std::string(nearest->name) + ".";
    return text;
}

// The pointer leads into the constant table and stays valid while the program runs; null means
// that there is no such command. The match is exact, so near names are left to unknownCommandText.
const CommandRow* findCommand(std::string_view name)
{
    const auto found = std::find_if(commands.begin(), commands.end(), [name](const CommandRow& c) { return c.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

std::span<const OptionRow> optionTable() { return optionRows; }

const OptionRow* findOption(std::string_view name)
{
    // The short form is turned into the full name first, so both find one row and later lookups
    // need to know only one name.
    if (name == option::shortHelp)
        name = option::help;
    const auto found = std::find_if(optionRows.begin(), optionRows.end(), [name](const OptionRow& o) { return o.name == name; });
    return found == optionRows.end() ? nullptr : &*found;
}

// The command's own `flags` win over the option table: login is a Flag for `clip` and a Value for
// `edit`. Without a command the table's kind stands.
OptionKind kindOf(const OptionRow& option, const CommandRow* row)
{
    if (row && std::find(row->flags.begin(), row->flags.end(), option.name) != row->flags.end())
        return OptionKind::Flag;
    return option.kind;
}

// Without a command, everything but the Command scope fits. With one, an option must be for every
// command or be listed in the row, so --version is turned down after a command name.
bool belongsTo(const OptionRow& option, const CommandRow* row)
{
    if (!row)
        return option.scope != OptionScope::Command;
    return option.scope == OptionScope::EveryCommand
        || std::find(row->options.begin(), row->options.end(), option.name) != row->options.end();
}

// Decodes the whole store and counts its lines. The status is Done only when no line is damaged,
// and Refused otherwise, so a script can tell the two apart without reading the text.
int check(Session& session)
{
    vault::VaultKey key;
    if (const int status = session.unlock(key); status != Done)
        return status;
    std::size_t entries = 0;
    std::size_t damaged = 0;
    vault::StoreScan scanned;
    // A damaged line is reported as it is met, so some reports may already be out when the scan
    // itself fails. The totals below are printed only after a full scan.
    if (const int status = session.scan(key, [&](const vault::StoreLine& line) {
            if (line.fault == vault::RecordFault::None) {
                ++entries;
                return;
            }
            ++damaged;
            session.out << damagedLineText(line);
        }, scanned); status != Done)
        return status;
    session.out << "Записей: " << entries << '\n';
    // An unfinished tail is mentioned but not counted as damage: a store with nothing else wrong
    // still gives Done.
    if (scanned.tailSize > 0)
        session.out << "После последней строки " << scanned.tailSize
                    << " байт оборванного сохранения: это не запись, следующее сохранение их заменит.\n";
    if (damaged == 0)
        return Done;
    session.out << "Поврежденных строк: " << damaged << '\n';
    return Refused;
}

int list(Session& session)
{
    // The names are collected first and printed only if the whole store was read, so a failure
    // leaves no partial list on stdout.
    std::string lines;
    std::size_t number = 0;
    const bool numbered = session.options.has(option::numbers);
    const int status = session.forEachEntry([&](const vault::Pieces& entry) {
        // The numbers start at 1 and follow the order of forEachEntry, the same count that `find`
        // prints.
        if (numbered)
            lines.append(std::to_string(++number)) += '\t';
        lines.append(piece(entry, 0)) += '\n';
    });
    if (status == Done)
        session.out << lines;
    return status;
}

int find(Session& session)
{
    // Entries are offered one at a time while the store is read. The search then names its matches
    // by their index among the accepted ones, in an order that need not be the store's, so each
    // output line is kept with its offset.
    search::OneSearch search(session.options.arguments.front());
    std::string lines; // each match's output line, found by its offset
    std::vector<std::size_t> lineStart;
    std::size_t number = 0;
    if (const int status = session.forEachEntry([&](const vault::Pieces& entry) {
            // Counted before the search decides, so the number is the entry's place in the store
            // and not among the matches.
            ++number;
            if (!search.offer(piece(entry, 0), piece(entry, 1)))
                return;
            // Recorded only for accepted entries, which keeps lineStart in step with the indexes
            // that found() returns.
            lineStart.push_back(lines.size());
            lines.append(std::to_string(number)).append("\t").append(piece(entry, 0)).append("\t")
                .append(piece(entry, 1)) += '\n';
        }); status != Done)
        return status;
    // The closing offset gives the last match an end. Lines of 10 and 12 bytes give the offsets 0,
    // 10 and 22, and match 1 is then the 12 bytes from offset 10.
    lineStart.push_back(lines.size());
    const std::string_view all = lines;
    for (const std::size_t match : search.found())
        session.out << all.substr(lineStart[match], lineStart[match + 1] - lineStart[match]);
    return Done;
}

int show(Session& session)
{
    vault::Entries entries;
    std::size_t chosen = 0;
    if (const int status = session.readChosenEntry(entries, chosen); status != Done)
        return status;
    const vault::Pieces& entry = entries[chosen];
    // With this option piece 2 goes out alone, without labels, so it can be handed to another
    // program.
    if (session.options.has(option::passwordOnly))
        return session.printSecret(piece(entry, 2), "пароль");
    // The secret text is built in a SecureString and handed to printSecret, not written to
    // session.out like ordinary results.
    vault::SecureString text;
    text.append("Сервис: ").append(piece(entry, 0)).append("\nЛогин: ").append(piece(entry, 1))
        .append("\nПароль: ").append(piece(entry, 2));
    return session.printSecret(text, "запись");
}

int generate(Session& session)
{
    std::size_t length = vault::defaultGeneratedLength;
    // Without an argument the default length stays. The vault is not unlocked here, so no master
    // password is needed.
    if (!session.options.arguments.empty() && !parseLength(session.options.arguments.front(), length))
        return session.fail(Usage, lengthProblem(session.options.arguments.front()));
    const auto password = vault::generatePassword(length);
    // An empty result means that the random generator failed; no weaker source is tried in its
    // place.
    if (!password)
        return session.fail(FileFailure, "Генератор случайных чисел OpenSSL не сработал.");
    return session.printSecret(*password, "пароль");
}

// Copies what can still be read into a new directory and leaves the vault itself unchanged. All
// reading is finished before anything is created, so a wrong password or a failed scan leaves no
// new directory behind.
int salvage(Session& session)
{
    const auto output = session.options.value(option::output);
    if (!output)
        return session.fail(Usage, "Укажите новый каталог: -o КАТАЛОГ.");
    const std::string& path = *output;
    vault::VaultKey key;
    if (const int status = session.unlock(key); status != Done)
        return status;
    const std::string keyName(vault::keyFileName);
    std::string keyFile;
    // The key file is copied as it is, so the rescued store opens with the same master password.
    if (const std::error_code error = vault::readRegularFile(session.directory, keyName, vault::maxKeyFileSize, keyFile))
        return session.fail(FileFailure, "Не удалось прочитать файл Key: " + failure_text::failureText(error));

    std::string readable;
    std::string damaged;
    std::size_t entries = 0;
    vault::StoreScan scanned;
    // Good lines are kept as their stored bytes and not encrypted again; the line end is put back
    // after each. Damaged ones go only into the report.
    if (const int status = session.scan(key, [&](const vault::StoreLine& line) {
            if (line.fault == vault::RecordFault::None) {
                ++entries;
                readable.append(line.bytes).push_back('\n');
            } else {
                damaged += damagedLineText(line);
            }
        }, scanned); status != Done)
        return status;

    // mkdir fails on a path that exists, so it is both the check and the creation, and no existing
    // directory can be written over. Mode 0700 keeps the new one to its owner.
    if (::mkdir(path.c_str(), 0700) != 0)
        return session.fail(FileFailure, errno == EEXIST ? "Каталог " + path + " уже существует: salvage пишет только в новый."
                                                         : "Не удалось создать каталог " + path + ": "
                                                               + failure_text::failureText({errno, std::generic_category()}));
    const vault::Directory target(path);
    // The key is written first, then the store, then the report, which is created even when it is
    // empty. An error stops the loop and leaves the directory with the files already written, so
    // another attempt has to name a different one.
    for (const auto& [name, content] : {std::pair<std::string, const std::string*>{keyName, &keyFile},
                                        {std::string(vault::storeFileName), &readable}, {"damaged-lines.txt", &damaged}})
        if (const std::error_code error = vault::replaceFile(target, name, *content, vault::privateFileMode))
            return session.fail(FileFailure, "Не удалось записать " + path + "/" + name + ": " + failure_text::failureText(error));
    session.out << "Записей спасено: " << entries << '\n';
    if (!damaged.empty())
        session.out << "Поврежденные строки перечислены в " << path << "/damaged-lines.txt\n";
    return Done;
}

// Parses the line, answers help and version itself, and otherwise hands a Session to the chosen
// row's handler, whose status becomes the exit status.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::string problem;
    const CommandRow* row = nullptr;
    // parseOptions also sets `row`; it stays null when the line names no command.
    const std::optional<Options> options = parseOptions(arguments, row, problem);
    if (!options) {
        err << problem << "\n" << help::shortUsage;
        return Usage;
    }
    if (!row) {
        if (options->has(option::version))
            out << "password-manager-cli " PM_VERSION "\n";
        else
            out << help::general;
        return Done;
    }
    // Answered before the Session exists, so a command's help works even where the vault directory
    // cannot be opened.
    if (options->has(option::help)) {
        out << row->help;
        return Done;
    }
    Session session(*options, out, err);
    // Checked once here, so no handler starts without an open directory.
    if (const std::error_code error = session.directory.openError())
        return session.fail(FileFailure, "Не удалось открыть каталог " + options->directoryName() + ": "
                                             + failure_text::failureText(error));
    // Cleared so that a value found in errno afterwards was set during or after the handler, not
    // left over from start-up.
    errno = 0;
    const int status = row->handler(session);
    // What a command printed is its result (for audit, 1 means "something found"):
    // one that never reached standard output must not pass for it.
    out.flush();
    // A handler that already failed with another status keeps it, since that tells more than the
    // lost output would.
    if (!out && (status == Done || status == Refused))
        return session.failedOutput("результат");
    return status;
}

} // namespace cli
