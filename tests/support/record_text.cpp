#include "support/record_text.h"

#include "vault/codec.h"

#include <vector>

std::string recordText(const std::string& entryRecord)
{
    std::vector<unsigned char> base64(entryRecord.size() / 2);
    std::vector<unsigned char> text(base64.size());
    std::size_t size = 0;
    // Not an entry record: no record text, which no caller expects.
    if (!vault::decodeHex(entryRecord, base64.data())
        || !vault::decodeBase64({reinterpret_cast<const char*>(base64.data()), base64.size()}, text.data(), size))
        return "<not an entry record>";
    return {reinterpret_cast<const char*>(text.data()), size};
}

QStringList pieceStrings(const vault::Pieces& pieces)
{
    QStringList out;
    for (const auto& piece : pieces)
        out.append(QString::fromLatin1(piece.data(), qsizetype(piece.size())));
    return out;
}
