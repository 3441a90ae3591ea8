// Invariant: every fault a line can have is told in words, one line per damaged line.
#include "cli/damaged_lines.h"

namespace cli {

namespace {

// `empty` matters for one fault only, the missing separator; every other reason depends on `fault`
// alone. None gives an empty text.
std::string faultReason(vault::RecordFault fault, bool empty)
{
    switch (fault) {
    case vault::RecordFault::None: return {};
    case vault::RecordFault::NotHex: return "не шестнадцатеричная строка";
    case vault::RecordFault::NotBase64: return "внутри не Base64";
    case vault::RecordFault::TextNotAscii: return "текст записи не ASCII";
    // A line with no bytes has no separators either, so it arrives under this fault and `empty`
    // picks the plainer wording.
    case vault::RecordFault::MissingSeparator:
        return empty ? "пустая строка" : "нет разделителей частей записи";
    case vault::RecordFault::BadNonce: return "испорчен одноразовый номер (nonce)";
    case vault::RecordFault::BadSealedEntry: return "испорчен зашифрованный текст";
    case vault::RecordFault::AuthenticationFailed:
        return "не прошла проверку подлинности: изменена или зашифрована другим ключом";
    case vault::RecordFault::PlainNotAscii: return "расшифрованный текст не ASCII";
    case vault::RecordFault::TooLong: return "строка длиннее любой записи";
    }
    // Reached only by a value without a case above, so a fault added to the enum still gets some
    // text.
    return "неизвестное повреждение";
}

} // namespace

std::string damagedLineText(const vault::StoreLine& line)
{
    return damagedLineText({line.number, line.fault, line.bytes.empty()});
}

std::string damagedLineText(const vault::DamagedLine& line)
{
    return "строка " + std::to_string(line.number) + ": " + faultReason(line.fault, line.empty) + '\n';
}

int tellDamagedStore(Session& session, const std::vector<vault::DamagedLine>& lines, std::string_view nothingDone)
{
    for (const vault::DamagedLine& line : lines)
        session.err << damagedLineText(line);
    std::string message(damagedStoreAdvice);
    // The space keeps the caller's sentence apart from the advice; without `nothingDone` the
    // advice stands alone.
    if (!nothingDone.empty())
        message.append(" ").append(nothingDone);
    return session.fail(Refused, message);
}

} // namespace cli
