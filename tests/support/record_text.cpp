/*
 * Peels the hex and Base64 layers off an entry record with the vault's decoders. changedDigit()
 * builds on that: it alters one character of the inner text and wraps it again, so both outer
 * layers stay valid.
 */
#include "support/record_text.h"

#include "vault/codec.h"

#include <vector>

std::string recordText(const std::string& entryRecord)
{
    // Two hex digits make one byte, and Base64 only shrinks when decoded, so its own length is
    // room enough.
    std::vector<unsigned char> base64(entryRecord.size() / 2);
    std::vector<unsigned char> text(base64.size());
    std::size_t size = 0;
    // Not an entry record: no record text, which no caller expects.
    if (!vault::decodeHex(entryRecord, base64.data())
        || !vault::decodeBase64({reinterpret_cast<const char*>(base64.data()), base64.size()}, text.data(), size))
        return "<not an entry record>";
    return {reinterpret_cast<const char*>(text.data()), size};
}

std::string changedDigit(const std::string& record, int separators, std::ptrdiff_t at, char to)
{
    std::string text = recordText(record);
    std::size_t position = 0;
    for (int i = 0; i < separators; ++i)
        position = text.find(rawRecordSeparator, position) + rawRecordSeparator.size();
    // A negative `at` wraps in unsigned arithmetic: -1 gives size() - 1, the last character.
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
