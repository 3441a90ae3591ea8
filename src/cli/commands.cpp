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
#include "vault/file_io.h"
#include "vault/key_file.h"
#include "vault/password_generator.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>

namespace cli {

namespace {

int showHelp(Session& session);

const std::array<OptionRow, 16> options = {{
    {"--password-stdin", OptionKind::Flag},
    {"--directory", OptionKind::Value},
    {"--help", OptionKind::Flag},
    {"--version", OptionKind::Flag},
    {"--format", OptionKind::Value},
    {"-o", OptionKind::Value},
    {"--to-terminal", OptionKind::Flag},
    {"--skip-invalid", OptionKind::Flag},
    {"--numbers", OptionKind::Flag},
    {"--number", OptionKind::Value},
    {"--password-only", OptionKind::Flag},
    {"--generate", OptionKind::OptionalValue},
    {"--service", OptionKind::Value},
    {"--login", OptionKind::Value},
    {"--new-password", OptionKind::Flag},
    {"--breaches", OptionKind::Value},
}};

const std::vector<CommandRow> commands = {
    {"check", {}, 0, {}, check, help::check},
    {"list", {"--numbers"}, 0, {}, list, help::list},
    {"find", {}, 1, {"ТЕКСТ"}, find, help::find},
    {"show", {"--number", "--password-only"}, 0, {"СЕРВИС"}, show, help::show},
    {"add", {"--generate"}, 2, {"СЕРВИС", "ЛОГИН"}, add, help::add},
    {"edit", {"--number", "--service", "--login", "--new-password", "--generate"}, 0, {"СЕРВИС"}, edit, help::edit},
    {"remove", {"--number"}, 0, {"СЕРВИС"}, remove, help::remove},
    {"generate", {}, 0, {"ДЛИНА"}, generate, help::generate},
    {"export", {"--format", "-o", "--to-terminal"}, 0, {}, exportEntries, help::exportEntries},
    {"import", {"--format", "--skip-invalid"}, 1, {"ФАЙЛ"}, importEntries, help::importEntries},
    {"salvage", {"-o"}, 0, {}, salvage, help::salvage},
    {"audit", {"--breaches", "--format"}, 0, {}, audit, help::audit},
    {"help", {}, 0, {"КОМАНДА"}, showHelp, help::help},
};

int showHelp(Session& session)
{
    if (session.options.arguments.empty()) {
        session.out << help::general;
        return Done;
    }
    const std::string& name = session.options.arguments.front();
    const CommandRow* row = findCommand(name);
    if (!row)
        return session.fail(Usage, "Неизвестная команда " + name + ".");
    session.out << row->help;
    return Done;
}

// Whether `text` holds `part`, letters compared without case.
bool containsIgnoringCase(std::string_view text, std::string_view part)
{
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    return std::search(text.begin(), text.end(), part.begin(), part.end(), same) != text.end();
}

} // namespace

std::span<const CommandRow> commandTable() { return commands; }

const CommandRow* findCommand(std::string_view name)
{
    const auto found = std::find_if(commands.begin(), commands.end(), [name](const CommandRow& c) { return c.name == name; });
    return found == commands.end() ? nullptr : &*found;
}

std::span<const OptionRow> optionTable() { return options; }

bool isCommonOption(std::string_view name)
{
    return name == options[0].name || name == options[1].name || name == options[2].name;
}

int check(Session& session)
{
    int status = Done;
    const auto key = session.unlock(status);
    if (!key)
        return status;
    std::size_t entries = 0;
    std::size_t damaged = 0;
    vault::StoreScan scanned;
    const bool read = session.scan(*key, [&](const vault::StoreLine& line) {
        if (line.fault == vault::RecordFault::None) {
            ++entries;
            return;
        }
        ++damaged;
        session.out << damagedLineText(line);
    }, scanned, status);
    if (!read)
        return status;
    session.out << "Записей: " << entries << '\n';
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
    std::string lines;
    std::size_t number = 0;
    const bool numbered = session.options.has("--numbers");
    const int status = session.forEachEntry([&](const vault::Pieces& entry) {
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
    const std::string& text = session.options.arguments.front();
    std::string lines;
    std::size_t number = 0;
    const int status = session.forEachEntry([&](const vault::Pieces& entry) {
        ++number;
        if (containsIgnoringCase(piece(entry, 0), text) || containsIgnoringCase(piece(entry, 1), text))
            lines.append(std::to_string(number)).append("\t").append(piece(entry, 0)).append("\t").append(piece(entry, 1)) += '\n';
    });
    if (status == Done)
        session.out << lines;
    return status;
}

int show(Session& session)
{
    if (session.options.has("--number") && !session.options.arguments.empty())
        return session.fail(Usage, "Укажите СЕРВИС или --number N, но не оба.");
    vault::Entries entries;
    int status = session.readEntries(entries);
    if (status != Done)
        return status;
    const auto chosen = session.chooseEntry(entries, status);
    if (!chosen)
        return status;
    const vault::Pieces& entry = entries[*chosen];
    vault::SecureString text;
    if (session.options.has("--password-only"))
        text.append(piece(entry, 2)).push_back('\n');
    else
        text.append("Сервис: ").append(piece(entry, 0)).append("\nЛогин: ").append(piece(entry, 1))
            .append("\nПароль: ").append(piece(entry, 2)).push_back('\n');
    session.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    session.out.flush();
    return Done;
}

int generate(Session& session)
{
    std::size_t length = vault::defaultGeneratedLength;
    if (!session.options.arguments.empty() && !parseLength(session.options.arguments.front(), length))
        return session.fail(Usage, lengthProblem(session.options.arguments.front()));
    const auto password = vault::generatePassword(length);
    if (!password)
        return session.fail(FileFailure, "Генератор случайных чисел OpenSSL не сработал.");
    session.out.write(password->data(), static_cast<std::streamsize>(password->size())) << '\n';
    session.out.flush();
    return Done;
}

int salvage(Session& session)
{
    const auto output = session.options.value("-o");
    if (!output)
        return session.fail(Usage, "Укажите новый каталог: -o КАТАЛОГ.");
    const std::string& path = *output;
    int status = Done;
    const auto key = session.unlock(status);
    if (!key)
        return status;
    const std::string keyName(vault::keyFileName);
    std::string keyFile;
    if (const std::error_code error = vault::readRegularFile(session.directory, keyName, vault::maxKeyFileSize, keyFile))
        return session.fail(FileFailure, "Не удалось прочитать файл Key: " + failure_text::failureText(error));

    std::string readable;
    std::string damaged;
    std::size_t entries = 0;
    vault::StoreScan scanned;
    if (!session.scan(*key, [&](const vault::StoreLine& line) {
            if (line.fault == vault::RecordFault::None) {
                ++entries;
                readable.append(line.bytes).push_back('\n');
            } else {
                damaged += damagedLineText(line);
            }
        }, scanned, status))
        return status;

    if (::mkdir(path.c_str(), 0700) != 0)
        return session.fail(FileFailure, errno == EEXIST ? "Каталог " + path + " уже существует: salvage пишет только в новый."
                                                         : "Не удалось создать каталог " + path + ": "
                                                               + failure_text::failureText({errno, std::generic_category()}));
    const vault::Directory target(path);
    for (const auto& [name, content] : {std::pair<std::string, const std::string*>{keyName, &keyFile},
                                        {std::string(vault::storeFileName), &readable}, {"damaged-lines.txt", &damaged}})
        if (const std::error_code error = vault::replaceFile(target, name, *content, vault::privateFileMode))
            return session.fail(FileFailure, "Не удалось записать " + path + "/" + name + ": " + failure_text::failureText(error));
    session.out << "Записей спасено: " << entries << '\n';
    if (!damaged.empty())
        session.out << "Поврежденные строки перечислены в " << path << "/damaged-lines.txt\n";
    return Done;
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::string problem;
    const CommandRow* row = nullptr;
    const std::optional<Options> options = parseOptions(arguments, row, problem);
    if (!options) {
        err << problem << "\n\n" << help::general;
        return Usage;
    }
    if (!row) {
        if (options->has("--version"))
            out << "password-manager-cli " PM_VERSION "\n";
        else
            out << help::general;
        return Done;
    }
    if (options->has("--help")) {
        out << row->help;
        return Done;
    }
    Session session(*options, out, err);
    if (const std::error_code error = session.directory.openError())
        return session.fail(FileFailure, "Не удалось открыть каталог " + options->directoryName() + ": "
                                             + failure_text::failureText(error));
    return row->handler(session);
}

} // namespace cli
