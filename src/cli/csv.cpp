#include "cli/csv.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <iterator>

namespace cli {

namespace {

bool parseRows(std::string_view text, std::vector<CsvRow>& rows, CsvError& error)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());
    // The length of the line break at `at` (LF or CR LF), or 0.
    auto lineBreak = [text](std::size_t at) -> std::size_t {
        if (at < text.size() && text[at] == '\n')
            return 1;
        return at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n' ? 2 : 0;
    };
    std::size_t line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        CsvRow row;
        row.line = line;
        for (;;) { // one field after another, up to the end of the row
            vault::SecureString field;
            if (i < text.size() && text[i] == '"') {
                const std::size_t opened = line;
                // Room for the whole field at once: it never moves while it grows.
                std::size_t closing = i + 1;
                while (closing < text.size() && (text[closing] != '"' || text.substr(closing, 2) == "\"\""))
                    closing += text[closing] == '"' ? 2u : 1u;
                field.reserve(closing - i);
                for (++i;; ++i) {
                    if (i >= text.size()) {
                        error = {opened, "кавычка не закрыта до конца файла"};
                        return false;
                    }
                    if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                    } else if (text[i] == '"') {
                        ++i;
                        break;
                    } else {
                        line += text[i] == '\n' ? 1u : 0u;
                        field += text[i];
                    }
                }
                if (i < text.size() && text[i] != ',' && !lineBreak(i)) {
                    error = {line, "после закрывающей кавычки ожидается запятая или конец строки"};
                    return false;
                }
            } else {
                field.reserve(std::min(text.find_first_of(",\n", i), text.size()) - i);
                while (i < text.size() && text[i] != ',' && !lineBreak(i)) {
                    if (text[i] == '"') {
                        error = {line, "кавычка внутри поля без кавычек"};
                        return false;
                    }
                    field += text[i++];
                }
            }
            row.fields.push_back(std::move(field));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            if (const std::size_t length = lineBreak(i)) {
                i += length;
                ++line;
            }
            break;
        }
        if (row.fields.size() > 1 || !row.fields.front().empty())
            rows.push_back(std::move(row));
    }
    return true;
}

} // namespace

bool parseCsv(std::string_view text, std::vector<CsvRow>& rows, CsvError& error)
{
    std::vector<CsvRow> parsed;
    if (!parseRows(text, parsed, error)) {
        wipe(parsed); // the rows before the fault may hold passwords
        return false;
    }
    rows.insert(rows.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    return true;
}

void wipe(std::vector<CsvRow>& rows)
{
    for (CsvRow& row : rows)
        for (vault::SecureString& field : row.fields) {
            OPENSSL_cleanse(field.data(), field.size());
            field.clear();
        }
}

void appendCsvRow(vault::SecureString& out, const std::vector<std::string_view>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '"';
        for (char c : fields[i]) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}

} // namespace cli
