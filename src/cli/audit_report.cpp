// Invariant: the reports are made of the findings alone, which hold no
// password; each finding of the text is one line, whatever a name holds.
#include "cli/audit_report.h"

#include "cli/one_line.h"
#include "housekeeping/audit_text.h"
#include "failure_text/failure_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace cli {

// The store's upkeep is shared with the windows; the companion tells its results.
using namespace housekeeping;

namespace {

using Kind = breach_list::Fault::Kind;

// "3, 5": the JSON array's elements.
std::string jsonNumbers(const std::vector<std::size_t>& numbers)
{
    // Empty input gives an empty string, so the caller's brackets close as [].
    std::string list;
    for (const std::size_t number : numbers)
        list.append(list.empty() ? "" : ", ").append(std::to_string(number));
    return list;
}


// Writes the shortest digits that read back as the same double, with a point whatever the locale:
// 41.5 gives "41.5". The value must be finite, as JSON has no infinity or NaN.
std::string jsonNumber(double value)
{
    // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308,
    // so the result's error code needs no check.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return {text, written.ptr};
}

// A byte of the file as the message shows it.
std::string byteText(unsigned char byte)
{
    // A space, a control byte or one byte of a longer UTF-8 character would not show in quotes, so
    // it is given as hex: 'g' becomes «g», a carriage return becomes 0x0D.
    if (byte > 0x20 && byte < 0x7F)
        return std::string("«") + static_cast<char>(byte) + "»";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", byte);
    return std::string("байт ") + code;
}

std::string faultFound(const breach_list::Fault& fault)
{
    switch (fault.kind) {
    // These have no text here: breachListProblem answers Unreadable and Empty before it asks, and
    // None is no fault.
    case Kind::None:
    case Kind::Unreadable:
    case Kind::Empty: return {};
    case Kind::LineTooLong: return "нет конца строки в пределах " + std::to_string(breach_list::maxLineSize) + " байт";
    case Kind::EmptyLine: return "пустая строка";
    case Kind::HashLength:
        return "хэш из " + std::to_string(fault.length) + " шестнадцатеричных цифр, а не из "
            + std::to_string(breach_list::hashDigits);
    case Kind::NotHex: return byteText(fault.byte) + " на месте цифры хэша";
    case Kind::LowerCase: return "строчные буквы в хэше";
    case Kind::NoColon: return byteText(fault.byte) + " после хэша на месте двоеточия";
    case Kind::NoCount: return "нет числа после хэша";
    case Kind::NotCount: return byteText(fault.byte) + " в числе после двоеточия";
    case Kind::Unsorted: return "хэш не по порядку: строки должны идти по возрастанию хэша";
    case Kind::Repeated: return "хэш повторяет хэш строки перед ним";
    }
    return "неизвестная ошибка";
}

} // namespace

// Bytes from 0x80 up are copied unchanged and not checked, so UTF-8 text stays as it is. The
// `removed` list builds its JSON with this too.
void appendJsonString(std::string& json, std::string_view text)
{
    json += '"';
    for (const char c : text) {
        // The cast below matters where char is signed: the byte 0xD0 of a Cyrillic letter would be
        // negative, count as less than 0x20 and be escaped.
        if (c == '"' || c == '\\') {
            json.append(1, '\\') += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[7];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            json += escape;
        } else {
            json += c;
        }
    }
    json += '"';
}

std::string auditText(const Audit& audit)
{
    std::string text;
    // Lines follow reportOrder, while the JSON keeps the order of audit.entries. Each finding
    // repeats the entry's number and names, so a line makes sense on its own.
    for (const EntryFindings* entry : reportOrder(audit)) {
        const std::string who = "Запись " + std::to_string(entry->number) + " (сервис «" + oneLine(entry->service)
            + "», логин «" + oneLine(entry->login) + "»): ";
        for (const std::string& finding : findingSentences(*entry))
            text += who + finding + "\n";
    }
    text += summaryText(audit);
    // Both branches end the summary's line; without a breach list a note is added to it first.
    text += audit.breachesChecked ? "\n" : " Утечки не проверялись (--breaches ФАЙЛ).\n";
    return text;
}

std::string auditJson(const Audit& audit)
{
    std::string json = "{\n  \"entries\": [";
    for (const EntryFindings& entry : audit.entries) {
        // The comma depends on the number: the entry numbered 1 must come first and no other may
        // bear that number, or the array is malformed.
        json += entry.number == 1 ? "\n    {\"number\": " : ",\n    {\"number\": ";
        json += std::to_string(entry.number) + ", \"service\": ";
        appendJsonString(json, entry.service);
        json += ", \"login\": ";
        appendJsonString(json, entry.login);
        // `breached` goes in without quotes, so its text must itself be a JSON value; an entry
        // without one gets null.
        json += ", \"reused_with\": [" + jsonNumbers(entry.reusedWith) + "], \"weak\": " + (entry.weak ? "true" : "false")
            + ", \"entropy_bits\": " + jsonNumber(entry.bits) + ", \"breached\": " + entry.breached.value_or("null") + "}";
    }
    const FindingCounts summary = countFindings(audit);
    // With no entries the array closes on its own line as []. A summary count of null means that
    // no list was checked, which 0 would not tell.
    json += std::string(audit.entries.empty() ? "" : "\n  ") + "],\n  \"summary\": {\"entries\": "
        + std::to_string(audit.entries.size()) + ", \"reused\": " + std::to_string(summary.reused) + ", \"weak\": "
        + std::to_string(summary.weak)
        + ", \"breached\": " + (audit.breachesChecked ? std::to_string(summary.breached) : "null") + "}\n}\n";
    return json;
}

std::string breachListProblem(const std::string& path, const breach_list::Fault& fault)
{
    // Unreadable and Empty come first because they have no faulty line to point at; the format
    // message below needs an offset and a text from faultFound.
    if (fault.kind == Kind::Unreadable)
        return "Не удалось прочитать файл " + path + ": " + failure_text::failureText(fault.error);
    if (fault.kind == Kind::Empty)
        return "Файл " + path + " пуст: в списке утечек нет ни одного хэша.";
    return "Файл " + path + " не в формате списка утечек (в каждой строке SHA-1 из 40 заглавных шестнадцатеричных "
        "цифр, «:» и число; строки по возрастанию хэша): строка с байта " + std::to_string(fault.offset) + ": "
        + faultFound(fault) + ".";
}

} // namespace cli
