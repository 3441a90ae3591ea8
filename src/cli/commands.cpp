#include "cli/commands.h"

#include "cli/csv.h"
#include "cli/export_output.h"
#include "cli/import_csv.h"
#include "cli/keepass_xml.h"
#include "cli/master_prompt.h"
#include "failure_text/failure_text.h"
#include "vault/charset.h"
#include "vault/file_io.h"
#include "vault/key_file.h"
#include "vault/store.h"
#include "vault/utf8.h"

#include <openssl/crypto.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>

namespace cli {

namespace {

const std::string keyName(vault::keyFileName);
const std::string storeName(vault::storeFileName);
// A CSV export of a few thousand entries is well under this.
constexpr std::size_t maxImportSize = 64 << 20;

const char* const generalHelp =
    "Использование: password-manager-cli [--directory КАТАЛОГ] КОМАНДА [ПАРАМЕТРЫ]\n"
    "Работает с файлами Key и Passwords менеджера паролей в текущем каталоге\n"
    "(или в КАТАЛОГЕ). Мастер-пароль спрашивается на терминале без эха.\n"
    "\n"
    "Команды:\n"
    "  check     проверить мастер-пароль и каждую строку файла Passwords\n"
    "  list      вывести названия сервисов, по одному в строке\n"
    "  export    выгрузить записи в KeePass 2 XML или CSV (без шифрования)\n"
    "  import    добавить записи из CSV (KeePassXC, Firefox, Chrome, Bitwarden)\n"
    "  salvage   скопировать все читаемые записи в новый каталог\n"
    "\n"
    "Параметры всех команд:\n"
    "  --password-stdin      читать мастер-пароль из первой строки стандартного ввода\n"
    "  --directory КАТАЛОГ   работать с файлами этого каталога\n"
    "  -h, --help            справка; «КОМАНДА --help» — справка по команде\n"
    "\n"
    "Коды выхода:\n"
    "  0  выполнено\n"
    "  1  в файле Passwords есть поврежденные строки, или строки CSV отклонены\n"
    "  2  неверная команда или параметры\n"
    "  3  неверный мастер-пароль\n"
    "  4  файл не удалось прочитать, создать или записать\n";

const std::map<std::string, std::string> commandHelp = {
    {"check", "Использование: password-manager-cli check [--password-stdin]\n"
              "Проверяет мастер-пароль по файлу Key, расшифровывает каждую строку файла\n"
              "Passwords и выводит число записей и, для каждой поврежденной строки, ее номер\n"
              "и причину. Ничего не записывает. Код выхода 0, только если все строки читаются.\n"},
    {"list", "Использование: password-manager-cli list [--password-stdin]\n"
             "Выводит названия сервисов, по одному в строке, в порядке сохранения.\n"
             "Логины и пароли не выводятся.\n"},
    {"export", "Использование: password-manager-cli export --format keepass-xml|csv [-o ФАЙЛ]\n"
               "                                           [--to-terminal] [--password-stdin]\n"
               "Выгружает все записи: keepass-xml — файл KeePass 2 XML для\n"
               "«keepassxc-cli import», csv — столбцы Group, Title, Username, Password,\n"
               "URL, Notes, как у KeePassXC. Выгрузка НЕ зашифрована.\n"
               "  -o ФАЙЛ         создать новый файл (доступный только вам); существующий\n"
               "                  файл не перезаписывается\n"
               "  --to-terminal   разрешить вывод паролей на терминал\n"},
    {"import", "Использование: password-manager-cli import --format csv ФАЙЛ [--skip-invalid]\n"
               "                                           [--password-stdin]\n"
               "Добавляет записи из CSV, выгруженного KeePassXC, Firefox, Chrome или\n"
               "Bitwarden: название (title или name) становится названием сервиса,\n"
               "username — логином, password — паролем. Каждая строка проверяется по\n"
               "правилам окна добавления пароля; при отклоненных строках ничего не\n"
               "записывается, если не указан --skip-invalid. Записи добавляются одной\n"
               "записью на диск: все или ни одной.\n"},
    {"salvage", "Использование: password-manager-cli salvage -o КАТАЛОГ [--password-stdin]\n"
                "Создает новый КАТАЛОГ с копией файла Key, файлом Passwords из всех\n"
                "читаемых строк (байт в байт) и файлом damaged-lines.txt со списком\n"
                "поврежденных строк. Исходные файлы не меняются.\n"},
};

struct Options {
    std::string command;
    std::optional<std::string> directory;
    std::optional<std::string> format;
    std::optional<std::string> output;
    std::vector<std::string> files;
    bool passwordFromStandardInput = false;
    bool toTerminal = false;
    bool skipInvalid = false;
    bool help = false;
};

// The options each command takes, beside --password-stdin, --directory and --help.
const std::map<std::string, std::set<std::string>> commandOptions = {
    {"check", {}},
    {"list", {}},
    {"export", {"--format", "-o", "--to-terminal"}},
    {"import", {"--format", "--skip-invalid", "FILE"}},
    {"salvage", {"-o"}},
};

std::string faultReason(const vault::StoreLine& line)
{
    switch (line.fault) {
    case vault::RecordFault::None: return {};
    case vault::RecordFault::NotHex: return "не шестнадцатеричная строка";
    case vault::RecordFault::NotBase64: return "внутри не Base64";
    case vault::RecordFault::TextNotAscii: return "текст записи не ASCII";
    case vault::RecordFault::MissingSeparator:
        return line.bytes.empty() ? "пустая строка" : "нет разделителей частей записи";
    case vault::RecordFault::BadNonce: return "испорчен одноразовый номер (nonce)";
    case vault::RecordFault::BadSealedEntry: return "испорчен зашифрованный текст";
    case vault::RecordFault::AuthenticationFailed:
        return "не прошла проверку подлинности: изменена или зашифрована другим ключом";
    case vault::RecordFault::PlainNotAscii: return "расшифрованный текст не ASCII";
    case vault::RecordFault::TooLong: return "строка длиннее любой записи";
    }
    return "неизвестное повреждение";
}

// "строка N: <why>", as every command lists a damaged line.
std::string damagedLineText(const vault::StoreLine& line)
{
    return "строка " + std::to_string(line.number) + ": " + faultReason(line) + '\n';
}

std::string_view piece(const vault::Pieces& pieces, std::size_t index)
{
    return index < pieces.size() ? std::string_view(pieces[index].data(), pieces[index].size()) : std::string_view();
}

class Command {
public:
    Command(const Options& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err), directory_(options.directory.value_or("."))
    {
    }

    int run()
    {
        if (const std::error_code error = directory_.openError())
            return fail(FileFailure, "Не удалось открыть каталог " + options_.directory.value_or(".") + ": "
                                         + failure_text::failureText(error));
        const std::string& name = options_.command;
        if (name == "check")
            return check();
        if (name == "list")
            return list();
        if (name == "export")
            return exportEntries();
        if (name == "import")
            return importEntries();
        return salvage();
    }

private:
    int fail(int status, const std::string& message)
    {
        err_ << message << '\n';
        return status;
    }

    // Asks for the master password and checks it; the vault key, or the exit status in `status`.
    std::optional<vault::VaultKey> unlock(int& status)
    {
        std::string problem;
        const auto typed = readMasterPassword(options_.passwordFromStandardInput, problem);
        if (!typed) {
            status = fail(Usage, problem);
            return std::nullopt;
        }
        if (!vault::isAscii(*typed)) {
            status = fail(WrongMaster, "Мастер-пароль не может содержать такие символы!");
            return std::nullopt;
        }
        vault::MasterCheck check = vault::checkMaster(directory_, *typed);
        switch (check.outcome) {
        case vault::MasterCheck::Outcome::Match:
            return std::move(check.key);
        case vault::MasterCheck::Outcome::Mismatch:
            status = fail(WrongMaster, "Неверный мастер-пароль!");
            break;
        case vault::MasterCheck::Outcome::KeyFileUnreadable:
            status = fail(FileFailure, "Не удалось прочитать файл Key: " + failure_text::failureText(check.error));
            break;
        }
        return std::nullopt;
    }

    // Scans the store; a missing store holds no entries. False (with `status`) when it cannot be read.
    bool scan(const vault::VaultKey& key, const std::function<void(const vault::StoreLine&)>& visit,
              vault::StoreScan& result, int& status)
    {
        result = vault::scanRecords(directory_, key, [&visit](const vault::StoreLine& line) {
            visit(line);
            return true;
        });
        if (result.error && result.error != std::errc::no_such_file_or_directory) {
            status = fail(FileFailure, "Не удалось прочитать файл Passwords: " + failure_text::failureText(result.error));
            return false;
        }
        return true;
    }

    int check()
    {
        int status = Done;
        const auto key = unlock(status);
        if (!key)
            return status;
        std::size_t entries = 0;
        std::size_t damaged = 0;
        vault::StoreScan scanned;
        const bool read = scan(*key, [&](const vault::StoreLine& line) {
            if (line.fault == vault::RecordFault::None) {
                ++entries;
                return;
            }
            ++damaged;
            out_ << damagedLineText(line);
        }, scanned, status);
        if (!read)
            return status;
        out_ << "Записей: " << entries << '\n';
        if (scanned.tailSize > 0)
            out_ << "После последней строки " << scanned.tailSize
                 << " байт оборванного сохранения: это не запись, следующее сохранение их заменит.\n";
        if (damaged == 0)
            return Done;
        out_ << "Поврежденных строк: " << damaged << '\n';
        return Refused;
    }

    // Shows every entry to `visit`, in file order, when no line of the store is damaged;
    // otherwise lists the damaged lines. Done, or the exit status of the failure.
    int forEachEntry(const std::function<void(const vault::Pieces&)>& visit)
    {
        int status = Done;
        const auto key = unlock(status);
        if (!key)
            return status;
        bool damaged = false;
        vault::StoreScan scanned;
        if (!scan(*key, [&](const vault::StoreLine& line) {
                if (line.fault != vault::RecordFault::None) {
                    damaged = true;
                    err_ << damagedLineText(line);
                } else if (!damaged) {
                    visit(line.pieces);
                }
            }, scanned, status))
            return status;
        if (damaged)
            return fail(Refused, "Файл Passwords поврежден: «check» покажет строки, «salvage» спасет остальные.");
        return Done;
    }

    int list()
    {
        std::string names;
        const int status = forEachEntry([&names](const vault::Pieces& entry) { names.append(piece(entry, 0)) += '\n'; });
        if (status == Done)
            out_ << names;
        return status;
    }

    int exportEntries()
    {
        const std::string format = options_.format.value_or("");
        if (format != "keepass-xml" && format != "csv")
            return fail(Usage, "Укажите --format keepass-xml или --format csv.");
        if (!options_.output && ::isatty(STDOUT_FILENO) && !options_.toTerminal)
            return fail(Usage, "Выгрузка покажет все пароли на экране: укажите -o ФАЙЛ или --to-terminal.");
        const std::string target = options_.output.value_or("");
        ExportOutput output;
        if (const std::error_code error = output.open(options_.output))
            return fail(FileFailure, error == std::errc::file_exists
                                         ? "Файл " + target + " уже существует: выгрузка его не перезаписывает."
                                         : "Не удалось создать файл " + target + ": " + failure_text::failureText(error));

        vault::SecureString& text = output.text();
        if (format == "csv")
            appendCsvRow(text, {"Group", "Title", "Username", "Password", "URL", "Notes"});
        else
            beginKeePassXml(text);
        std::size_t entries = 0;
        std::size_t notInXml = 0; // the first entry XML cannot carry
        std::error_code writeError;
        vault::SecureString notes;
        const int status = forEachEntry([&](const vault::Pieces& entry) {
            ++entries;
            // A record of more than three pieces keeps the rest, as a person would want to see it.
            notes.clear();
            for (std::size_t i = 3; i < entry.size(); ++i)
                notes.append(i > 3 ? "\n" : "").append(piece(entry, i));
            if (format == "csv")
                appendCsvRow(text, {"Root", piece(entry, 0), piece(entry, 1), piece(entry, 2), "", notes});
            else if (!notInXml && !appendKeePassEntry(text, {piece(entry, 0), piece(entry, 1), piece(entry, 2), notes}))
                notInXml = entries;
            if (!writeError)
                writeError = output.written();
        });
        if (status != Done)
            return status;
        if (notInXml)
            return fail(Refused, "Запись " + std::to_string(notInXml)
                                     + " содержит управляющий символ, которого нет в XML: выгрузите в --format csv.");
        if (format != "csv")
            endKeePassXml(text);
        if (!writeError)
            writeError = output.finish(out_);
        if (writeError)
            return fail(FileFailure, "Не удалось записать выгрузку: " + failure_text::failureText(writeError));
        err_ << "Внимание: выгрузка не зашифрована. Любой, кто ее прочтет, увидит все пароли;\n"
                "удалите ее, как только перенесете записи.\n";
        if (options_.output)
            err_ << "Записей выгружено: " << entries << '\n';
        return Done;
    }

    int importEntries()
    {
        if (options_.format.value_or("") != "csv")
            return fail(Usage, "Укажите --format csv.");
        if (options_.files.size() != 1)
            return fail(Usage, "Укажите один файл CSV.");
        const std::string& path = options_.files.front();
        std::error_code error;
        auto content = vault::readRegularFile(vault::Directory("."), path, maxImportSize, error);
        if (!content)
            return fail(FileFailure, "Не удалось прочитать файл " + path + ": " + failure_text::failureText(error));
        std::vector<CsvRow> rows;
        CsvError broken;
        const std::size_t notUtf8 = vault::firstLineNotUtf8(*content);
        const bool parsed = notUtf8 == 0 && parseCsv(*content, rows, broken);
        OPENSSL_cleanse(content->data(), content->size());
        if (notUtf8 != 0)
            return fail(Refused, path + ", строка " + std::to_string(notUtf8) + ": текст не в кодировке UTF-8. Ничего не добавлено.");
        if (!parsed)
            return fail(Refused, path + ", строка " + std::to_string(broken.line) + ": " + broken.reason + ". Ничего не добавлено.");
        CsvImport import = importRows(rows);
        wipe(rows);
        const int status = finishImport(path, import);
        wipe(import);
        return status;
    }

    int finishImport(const std::string& path, const CsvImport& import)
    {
        if (!import.headerProblem.empty())
            return fail(Refused, path + ": " + import.headerProblem + ". Ничего не добавлено.");
        for (const RefusedRow& row : import.refused)
            err_ << path << ", строка " << row.line << ": " << row.reason << '\n';
        if (!import.refused.empty() && !options_.skipInvalid)
            return fail(Refused, "Отклонено строк: " + std::to_string(import.refused.size())
                                     + ". Ничего не добавлено (--skip-invalid добавит остальные).");
        // The program may not run meanwhile: it could append between our reads and our write.
        if (directory_.lockExclusively())
            return fail(FileFailure, "Менеджер паролей открыт в этом каталоге: закройте его и повторите импорт.");
        int status = Done;
        const auto key = unlock(status);
        if (!key)
            return status;
        std::vector<std::string> records;
        for (const ImportedEntry& entry : import.accepted) {
            auto record = vault::encodeRecord(*key, vault::makeSalt(), entry.service, entry.login, entry.password);
            if (!record)
                return fail(FileFailure, "Не удалось зашифровать запись из строки " + std::to_string(entry.line) + ".");
            records.push_back(std::move(*record));
        }
        if (const std::error_code error = vault::appendRecords(directory_, records))
            return fail(FileFailure, "Не удалось записать файл Passwords: " + failure_text::failureText(error)
                                         + " Ничего не добавлено.");
        out_ << "Записей добавлено: " << records.size() << '\n';
        if (!import.refused.empty())
            out_ << "Строк пропущено: " << import.refused.size() << '\n';
        return Done;
    }

    int salvage()
    {
        if (!options_.output)
            return fail(Usage, "Укажите новый каталог: -o КАТАЛОГ.");
        const std::string& path = *options_.output;
        int status = Done;
        const auto key = unlock(status);
        if (!key)
            return status;
        std::error_code error;
        const auto keyFile = vault::readRegularFile(directory_, keyName, vault::maxKeyFileSize, error);
        if (!keyFile)
            return fail(FileFailure, "Не удалось прочитать файл Key: " + failure_text::failureText(error));

        std::string readable;
        std::string damaged;
        std::size_t entries = 0;
        vault::StoreScan scanned;
        if (!scan(*key, [&](const vault::StoreLine& line) {
                if (line.fault == vault::RecordFault::None) {
                    ++entries;
                    readable.append(line.bytes).push_back('\n');
                } else {
                    damaged += damagedLineText(line);
                }
            }, scanned, status))
            return status;

        if (::mkdir(path.c_str(), 0700) != 0)
            return fail(FileFailure, errno == EEXIST ? "Каталог " + path + " уже существует: salvage пишет только в новый."
                                                     : "Не удалось создать каталог " + path + ": "
                                                           + failure_text::failureText({errno, std::generic_category()}));
        const vault::Directory target(path);
        for (const auto& [name, content] : {std::pair<std::string, const std::string*>{keyName, &*keyFile},
                                            {storeName, &readable}, {"damaged-lines.txt", &damaged}})
            if ((error = vault::replaceFile(target, name, *content, vault::privateFileMode)))
                return fail(FileFailure, "Не удалось записать " + path + "/" + name + ": " + failure_text::failureText(error));
        out_ << "Записей спасено: " << entries << '\n';
        if (!damaged.empty())
            out_ << "Поврежденные строки перечислены в " << path << "/damaged-lines.txt\n";
        return Done;
    }

    const Options& options_;
    std::ostream& out_;
    std::ostream& err_;
    const vault::Directory directory_;
};

// Reads the command line; nothing when it is wrong, with the reason in `problem`.
std::optional<Options> parse(const std::vector<std::string>& arguments, std::string& problem)
{
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 < arguments.size())
                return arguments[++i];
            problem = "После " + argument + " нужно значение.";
            return std::nullopt;
        };
        std::optional<std::string>* target = argument == "--format" ? &options.format
            : argument == "-o"                                     ? &options.output
            : argument == "--directory"                            ? &options.directory
                                                                   : nullptr;
        if (target) {
            if (!(*target = value()))
                return std::nullopt;
        } else if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--password-stdin") {
            options.passwordFromStandardInput = true;
        } else if (argument == "--to-terminal") {
            options.toTerminal = true;
        } else if (argument == "--skip-invalid") {
            options.skipInvalid = true;
        } else if (!argument.empty() && argument.front() == '-') {
            problem = "Неизвестный параметр " + argument + ".";
            return std::nullopt;
        } else if (options.command.empty()) {
            options.command = argument;
        } else {
            options.files.push_back(argument);
        }
    }
    if (options.help && options.command.empty())
        return options;
    const auto accepted = commandOptions.find(options.command);
    if (accepted == commandOptions.end()) {
        problem = options.command.empty() ? "Укажите команду." : "Неизвестная команда " + options.command + ".";
        return std::nullopt;
    }
    const std::set<std::string>& allowed = accepted->second;
    const std::pair<bool, const char*> given[] = {{options.format.has_value(), "--format"}, {options.output.has_value(), "-o"},
                                                  {options.toTerminal, "--to-terminal"}, {options.skipInvalid, "--skip-invalid"},
                                                  {!options.files.empty(), "FILE"}};
    for (const auto& [present, name] : given)
        if (present && !allowed.count(name)) {
            problem = std::string(name == std::string("FILE") ? "Лишний аргумент " + options.files.front()
                                                              : std::string("Параметр ") + name + " не для команды " + options.command)
                + ".";
            return std::nullopt;
        }
    return options;
}

} // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::string problem;
    const std::optional<Options> options = parse(arguments, problem);
    if (!options) {
        err << problem << "\n\n" << generalHelp;
        return Usage;
    }
    if (options->help) {
        out << (options->command.empty() ? generalHelp : commandHelp.at(options->command));
        return Done;
    }
    return Command(*options, out, err).run();
}

} // namespace cli
