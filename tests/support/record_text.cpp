#include "support/record_text.h"

#include "support/reference_codec.h"
#include "vault/codec.h"

std::string recordText(const std::string& entryRecord)
{
    std::string text;
    // Not an entry record: no record text, which no caller expects. A text above
    // ASCII is still given, for tests that damage the record text.
    const vault::HexBase64Fault fault = reference::decodeHexBase64(entryRecord, text);
    if (fault != vault::HexBase64Fault::None && fault != vault::HexBase64Fault::NotAscii)
        return "<not an entry record>";
    return text;
}

std::string changedDigit(const std::string& record, int separators, std::ptrdiff_t at, char to)
{
    std::string text = recordText(record);
    std::size_t position = 0;
    for (int i = 0; i < separators; ++i)
        position = text.find(raw::recordSeparator, position) + raw::recordSeparator.size();
    char& digit = at < 0 ? text[text.size() + std::size_t(at)] : text[position + std::size_t(at)];
    digit = to ? to : digit == '0' ? '1' : '0';
    return entryRecord(text);
}

QStringList pieceStrings(const vault::Pieces& pieces)
{
    QStringList out;
    for (const auto& piece : pieces)
        out.append(QString::fromLatin1(piece.data(), qsizetype(piece.size())));
    return out;
}
