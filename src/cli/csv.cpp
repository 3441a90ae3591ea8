#include "cli/csv.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace cli {

namespace {

// How many line feeds `text` holds; memchr finds them, so a long field costs no byte-by-byte loop.
std::size_t lineFeeds(std::string_view text)
{
    std::size_t count = 0;
    for (const char* at = text.data(), *end = at + text.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr; ++at)
        ++count;
    return count;
}

// Where a character next occurs at or after a position. Each search starts
// where the last one was passed, so a whole text costs one memchr pass for each
// character, whatever the lengths of its fields and lines.
class NextOf {
public:
    NextOf(std::string_view text, char wanted) : text_(text), wanted_(wanted), next_(text.find(wanted)) {}
    std::size_t from(std::size_t at)
    {
        if (next_ < at) // npos, for none left, is never less
            next_ = text_.find(wanted_, at);
        return next_;
    }

private:
    std::string_view text_;
    char wanted_;
    std::size_t next_;
};

// The fields are cut out as spans found by memchr (through string_view::find),
// not copied a character at a time.
bool parseRows(std::string_view text, std::vector<CsvRow>& rows, CsvError& error)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    constexpr auto npos = std::string_view::npos;
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());
    // The length of the line break at `at` (LF or CR LF), or 0. A CR that ends
    // the text is a CR LF cut short: it ends the last row, as an LF would, rather
    // than end up in a password.
    auto lineBreak = [text](std::size_t at) -> std::size_t {
        if (at < text.size() && text[at] == '\n')
            return 1;
        if (at >= text.size() || text[at] != '\r')
            return 0;
        if (at + 1 == text.size())
            return 1;
        return text[at + 1] == '\n' ? 2 : 0;
    };
    NextOf nextComma(text, ','), nextLineFeed(text, '\n'), nextQuote(text, '"');
    std::size_t line = 1;
    // Room for every row and, in each, for as many fields as the row before (as
    // a rule, rows are as wide as their header, whose commas stand for its width).
    // Both counts may run far too high (blank lines, commas inside quotes), so
    // they are capped: a file of line feeds alone must not reserve gigabytes.
    constexpr std::size_t reserveAtMost = 4096;
    rows.reserve(rows.size() + std::min(lineFeeds(text) + 1, reserveAtMost));
    const auto firstLine = text.substr(0, nextLineFeed.from(0));
    std::size_t width = std::min(static_cast<std::size_t>(std::count(firstLine.begin(), firstLine.end(), ',')) + 1,
                                 reserveAtMost);
    std::size_t i = 0;
    while (i < text.size()) {
        CsvRow row;
        row.line = line;
        row.fields.reserve(width);
        for (;;) { // one field after another, up to the end of the row
            vault::SecureString field;
            if (text[i] == '"') {
                const std::size_t opened = line;
                // The closing quote is the first one not doubled.
                std::size_t closing = text.find('"', i + 1);
                while (closing != npos && closing + 1 < text.size() && text[closing + 1] == '"')
                    closing = text.find('"', closing + 2);
                if (closing == npos) {
                    error = {opened, "кавычка не закрыта до конца файла"};
                    return false;
                }
                line += lineFeeds(text.substr(i, closing - i));
                // Room for the whole field at once: it never moves while it grows.
                field.reserve(closing - i - 1);
                std::size_t start = i + 1;
                for (std::size_t quote = text.find('"', start);; quote = text.find('"', quote + 2)) {
                    field.append(text.substr(start, quote - start));
                    if (quote == closing)
                        break;
                    start = quote + 1; // of a doubled quote, the second stays in the field
                }
                i = closing + 1;
                if (i < text.size() && text[i] != ',' && !lineBreak(i)) {
                    error = {line, "после закрывающей кавычки ожидается запятая или конец строки"};
                    return false;
                }
            } else {
                const std::size_t end = std::min(nextComma.from(i), nextLineFeed.from(i));
                std::string_view rest = text.substr(i, end - i);
                if (nextQuote.from(i) < i + rest.size()) {
                    error = {line, "кавычка внутри поля без кавычек"};
                    return false;
                }
                // A CR belongs to the field unless it starts a line break.
                if (!rest.empty() && rest.back() == '\r' && lineBreak(i + rest.size() - 1))
                    rest.remove_suffix(1);
                field.assign(rest);
                i += rest.size();
            }
            row.fields.push_back(std::move(field));
            if (i < text.size() && text[i] == ',') {
                ++i;
                if (i < text.size())
                    continue;
                row.fields.emplace_back(); // a comma at the very end opens one last, empty field
                break;
            }
            if (const std::size_t length = lineBreak(i)) {
                i += length;
                ++line;
            }
            break;
        }
        width = row.fields.size();
        if (row.fields.size() > 1 || !row.fields.front().empty())
            rows.push_back(std::move(row));
    }
    return true;
}

} // namespace

bool parseCsv(std::string_view text, std::vector<CsvRow>& rows, CsvError& error)
{
    const std::size_t before = rows.size();
    if (!parseRows(text, rows, error)) {
        wipe(std::span(rows).subspan(before)); // the rows before the fault may hold passwords
        rows.resize(before);
        return false;
    }
    return true;
}

void wipe(std::span<CsvRow> rows)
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
        // Each quote is doubled: the text up to and with it, then one more.
        for (std::string_view rest = fields[i];;) {
            const std::size_t quote = rest.find('"');
            if (quote == std::string_view::npos) {
                out += rest;
                break;
            }
            out.append(rest.substr(0, quote + 1)) += '"';
            rest.remove_prefix(quote + 1);
        }
        out += '"';
    }
    out += "\r\n";
}

} // namespace cli
