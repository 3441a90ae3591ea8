#pragma once
// Comma-separated values as password managers export them (RFC 4180): fields
// in double quotes may hold commas, line breaks and doubled quotes.

#include "files/secure.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// A row's fields may be secrets: each is wiped when freed, and so is the list,
// which holds the short ones inside itself.
using CsvFields = std::vector<vault::SecureString, vault::CleansingAllocator<vault::SecureString>>;

struct CsvRow {
    std::size_t line = 0; // where the row starts in the file, from 1
    CsvFields fields;
};

struct CsvError {
    std::size_t line = 0;
    std::string reason; // in Russian, without a full stop
};

// Splits `text` into rows appended to `rows`; false with `error` set, and `rows`
// as it was, when the quoting is broken. A UTF-8 byte-order mark at the start and
// blank lines are skipped. At the very end of the text, a CR ends the last row
// as a line break does, and a comma opens one last, empty field.
[[nodiscard]] bool parseCsv(std::string_view text, std::vector<CsvRow>& rows, CsvError& error);

// Overwrites the texts of the rows before they are freed.
void wipe(std::span<CsvRow> rows);

// Appends one row, every field quoted, ended by CR LF.
void appendCsvRow(vault::SecureString& out, const std::vector<std::string_view>& fields);

} // namespace cli
