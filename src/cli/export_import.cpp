// Invariant: an export never overwrites a file and never prints passwords to a
// terminal unasked; an import writes all its entries in one locked append, or none.
#include "cli/csv.h"
#include "cli/export_output.h"
#include "cli/handlers.h"
#include "cli/import_csv.h"
#include "cli/keepass_xml.h"
#include "cli/session.h"
#include "failure_text/failure_text.h"
#include "files/file_access.h"
#include "vault/charset.h"
#include "vault/utf8.h"


#include <unistd.h>

namespace cli {

namespace {

// A CSV export of a few thousand entries is well under this.
constexpr std::size_t maxImportSize = 64 << 20;

// Judges the parsed file before locking and unlocking, so a bad header or refused rows end the
// command without touching the store. Every early return goes back to importEntries, which then
// wipes `import`.
int finishImport(Session& session, const std::string& path, const CsvImport& import)
{
    if (!import.headerProblem.empty())
        return session.fail(Refused, path + ": " + import.headerProblem + ". Ничего не добавлено.");
    // Refused rows are listed even under --skip-invalid, so the user can see which ones were left
    // out.
    for (const RefusedRow& row : import.refused)
        session.err << path << ", строка " << row.line << ": " << row.reason << '\n';
    // With 10 rows of which 2 are refused, nothing is added by default; under --skip-invalid the
    // other 8 go on and the closing counts are 8 and 2.
    if (!import.refused.empty() && !session.options.has(option::skipInvalid))
        return session.fail(Refused, "Отклонено строк: " + std::to_string(import.refused.size())
                                         + ". Ничего не добавлено (--skip-invalid добавит остальные).");
    vault::VaultKey key;
    if (const int status = session.lockAndUnlock(key); status != Done)
        return status;
    // Every record is encrypted before the first write: a failure on a middle row returns while
    // the store is still as it was. Each record gets a salt of its own.
    std::vector<std::string> records;
    for (const ImportedEntry& entry : import.accepted) {
        auto record = vault::encodeRecord(key, vault::makeSalt(), entry.service, entry.login, entry.password);
        if (!record)
            return session.fail(FileFailure, "Не удалось зашифровать запись из строки " + std::to_string(entry.line) + ".");
        records.push_back(std::move(*record));
    }
    // One call carries the whole batch; appending inside the loop above could leave half an import
    // behind.
    if (const std::error_code error = vault::appendRecords(session.directory, records))
        return session.fail(FileFailure, "Не удалось записать файл Passwords: " + failure_text::failureText(error)
                                             + " Ничего не добавлено.");
    session.out << "Записей добавлено: " << records.size() << '\n';
    if (!import.refused.empty())
        session.out << "Строк пропущено: " << import.refused.size() << '\n';
    return Done;
}

} // namespace

// Checks the options, opens the output, then lets forEachEntry feed entries one by one into the
// buffer that `output` owns. The closing part and finish() come only after every entry went
// through, so an early return never completes the export.
int exportEntries(Session& session)
{
    const std::string format = session.options.value(option::format).value_or("");
    const std::optional<std::string> target = session.options.value(option::output);
    if (format != "keepass-xml" && format != "csv")
        return session.fail(Usage, "Укажите --format keepass-xml или --format csv.");
    // Asks about the process's real standard output, not `session.out`; a pipe or a redirection
    // passes without --to-terminal.
    if (!target && ::isatty(STDOUT_FILENO) && !session.options.has(option::toTerminal))
        return session.fail(Usage, "Выгрузка покажет все пароли на экране: укажите -o ФАЙЛ или --to-terminal.");
    ExportOutput output;
    if (const std::error_code error = output.open(target))
        return session.fail(FileFailure, error == std::errc::file_exists
                                             ? "Файл " + *target + " уже существует: выгрузка его не перезаписывает."
                                             : "Не удалось создать файл " + target.value_or("") + ": "
                                                   + failure_text::failureText(error));

    vault::SecureString& text = output.text();
    if (format == "csv")
        appendCsvRow(text, {"Group", "Title", "Username", "Password", "URL", "Notes"});
    else
        beginKeePassXml(text);
    std::size_t entries = 0;
    // Entries are counted from 1, so 0 can mean that none was found.
    std::size_t notInXml = 0; // the first entry XML cannot carry
    std::error_code writeError;
    vault::SecureString notes;
    const int status = session.forEachEntry([&](const vault::Pieces& entry) {
        ++entries;
        // A record of more than three pieces keeps the rest, as a person would want to see it.
        notes.clear();
        // Pieces from the fourth on are joined by line feeds: an entry of five pieces gives the
        // fourth, a line feed and the fifth. `notes` is shared by all entries, hence the clear()
        // before.
        for (std::size_t i = 3; i < entry.size(); ++i)
            notes.append(i > 3 ? "\n" : "").append(piece(entry, i));
        // The six values follow the order of the header row above; a column changed there must
        // change here too.
        if (format == "csv")
            appendCsvRow(text, {"Root", piece(entry, 0), piece(entry, 1), piece(entry, 2), "", notes});
        else if (!notInXml && !appendKeePassEntry(text, {piece(entry, 0), piece(entry, 1), piece(entry, 2), notes}))
            notInXml = entries;
        // The callback cannot stop the walk, so the first write error is kept and written() is not
        // called again, which would overwrite it.
        if (!writeError)
            writeError = output.written();
    });
    if (status != Done)
        return status;
    if (notInXml)
        return session.fail(Refused, "Запись " + std::to_string(notInXml)
                                         + " содержит управляющий символ, которого нет в XML: выгрузите в --format csv.");
    if (format != "csv")
        endKeePassXml(text);
    // finish() runs only if no earlier write failed, and its error is stored for the check below.
    // Without a target that error is told as a failure of standard output.
    if (!writeError && (writeError = output.finish(session.out)) && !target)
        return session.failedOutput("выгрузку");
    if (writeError)
        return session.fail(FileFailure, "Не удалось записать выгрузку: " + failure_text::failureText(writeError));
    // The warning goes to `err`, so it cannot mix with an export printed to standard output.
    session.err << "Внимание: выгрузка не зашифрована. Любой, кто ее прочтет, увидит все пароли;\n"
                   "удалите ее, как только перенесете записи.\n";
    if (target)
        session.err << "Записей выгружено: " << entries << '\n';
    return Done;
}

// Secrets pass through `content`, `rows` and `import`; the last two are wiped here explicitly once
// they are no longer needed.
int importEntries(Session& session)
{
    if (session.options.value(option::format).value_or("") != "csv")
        return session.fail(Usage, "Укажите --format csv.");
    const std::string& path = session.options.arguments.front();
    vault::SecureString content;
    // The path is taken relative to the current directory, not to the store's; the limit is 64
    // MiB.
    if (const std::error_code error = vault::readSecretFile(vault::Directory("."), path, maxImportSize, content))
        return session.fail(FileFailure, "Не удалось прочитать файл " + path + ": " + failure_text::failureText(error));
    std::vector<CsvRow> rows;
    CsvError broken;
    const std::size_t notUtf8 = vault::firstLineNotUtf8(content);
    const bool parsed = notUtf8 == 0 && parseCsv(content, rows, broken);
    if (notUtf8 != 0)
        return session.fail(Refused, path + ", строка " + std::to_string(notUtf8)
                                         + ": текст не в кодировке UTF-8. Ничего не добавлено.");
    if (!parsed)
        return session.fail(Refused, path + ", строка " + std::to_string(broken.line) + ": " + broken.reason
                                         + ". Ничего не добавлено.");
    CsvImport import = importRows(rows);
    // Only after importRows has read the rows, and before finishImport, so their passwords do not
    // stay in memory while it works.
    wipe(rows);
    const int status = finishImport(session, path, import);
    // The status is held in a variable so that this wipe follows success and failure alike.
    wipe(import);
    return status;
}

} // namespace cli
