// Feeds arbitrary bytes to the CSV parser and the rows it gives to the import's
// judgement of rows, in memory, as "import --format csv" does.
// Properties: a refused text leaves the rows as they were and names a line of
// the text; parsed rows have ascending lines within the text, are never blank,
// and, written back with the export's CSV writer and parsed again, give the same
// fields; every row after the header is either accepted or refused, once and in
// order, unless the header is refused, which leaves no entry; an accepted entry
// passes the add-entry rules with its row's login and password; wiping leaves no text.

#include "cli/csv.h"
#include "cli/import_csv.h"
#include "fuzz_support.h"
#include "vault/entry_rules.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

UNTRACED bool sameFields(const std::vector<cli::CsvRow>& a, const std::vector<cli::CsvRow>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const cli::CsvRow& x, const cli::CsvRow& y) { return x.fields == y.fields; });
}

UNTRACED bool holds(const cli::CsvRow& row, std::string_view field)
{
    return std::any_of(row.fields.begin(), row.fields.end(),
                       [field](const vault::SecureString& f) { return std::string_view(f) == field; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineCount = lineFeedsIn(input) + 1;

    const cli::CsvRow earlier{7, {"kept", "as it was"}};
    std::vector<cli::CsvRow> rows{earlier};
    cli::CsvError error;
    if (!cli::parseCsv(input, rows, error)) {
        expect(rows.size() == 1 && rows.front().line == earlier.line && rows.front().fields == earlier.fields);
        expect(error.line >= 1 && error.line <= lineCount && !error.reason.empty());
        return 0;
    }
    rows.erase(rows.begin());

    std::size_t previousLine = 0;
    vault::SecureString written;
    // Each byte may come back doubled, each field adds two quotes and a comma,
    // and each row a line break: seven times the input is room enough.
    written.reserve(7 * input.size() + 8);
    std::vector<std::string_view> fields;
    for (const cli::CsvRow& row : rows) {
        expect(row.line > previousLine && row.line <= lineCount);
        expect(!row.fields.empty() && (row.fields.size() > 1 || !row.fields.front().empty()));
        previousLine = row.line;
        fields.assign(row.fields.begin(), row.fields.end());
        cli::appendCsvRow(written, fields);
    }
    std::vector<cli::CsvRow> again;
    expect(cli::parseCsv(written, again, error) && sameFields(again, rows));

    cli::CsvImport import = cli::importRows(rows);
    if (rows.empty() || !import.headerProblem.empty()) {
        expect(!import.headerProblem.empty() && import.accepted.empty() && import.refused.empty());
    } else {
        auto accepted = import.accepted.begin();
        auto refused = import.refused.begin();
        for (auto row = rows.begin() + 1; row != rows.end(); ++row) {
            const bool isAccepted = accepted != import.accepted.end() && accepted->line == row->line;
            const bool isRefused = refused != import.refused.end() && refused->line == row->line;
            expect(isAccepted != isRefused);
            if (isAccepted) {
                expect(!vault::checkEntry(accepted->service, accepted->login, accepted->password).any());
                expect(holds(*row, accepted->login) && holds(*row, accepted->password));
                ++accepted;
            } else {
                expect(!refused->reason.empty());
                ++refused;
            }
        }
        expect(accepted == import.accepted.end() && refused == import.refused.end());
    }

    cli::wipe(rows);
    cli::wipe(import);
    for (const cli::CsvRow& row : rows)
        expect(std::all_of(row.fields.begin(), row.fields.end(), [](const vault::SecureString& f) { return f.empty(); }));
    for (const cli::ImportedEntry& entry : import.accepted)
        expect(entry.service.empty() && entry.login.empty() && entry.password.empty());
    return 0;
}
