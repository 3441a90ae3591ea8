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

std::string entryRecord(const std::string& recordText)
{
    const std::string base64 =
        vault::encodeBase64(reinterpret_cast<const unsigned char*>(recordText.data()), recordText.size());
    std::string out;
    vault::appendHex(out, reinterpret_cast<const unsigned char*>(base64.data()), base64.size());
    return out;
}

QStringList pieceStrings(const vault::Pieces& pieces)
{
    QStringList out;
    for (const auto& piece : pieces)
        out.append(QString::fromLatin1(piece.data(), qsizetype(piece.size())));
    return out;
}
