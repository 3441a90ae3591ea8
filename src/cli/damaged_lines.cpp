// Invariant: every fault a line can have is told in words, one line per damaged line.
#include "cli/damaged_lines.h"

namespace cli {

namespace {

std::string faultReason(vault::RecordFault fault, bool empty)
{
    switch (fault) {
    case vault::RecordFault::None: return {};
    case vault::RecordFault::NotHex: return "не шестнадцатеричная строка";
    case vault::RecordFault::NotBase64: return "внутри не Base64";
    case vault::RecordFault::TextNotAscii: return "текст записи не ASCII";
    case vault::RecordFault::MissingSeparator:
        return empty ? "пустая строка" : "нет разделителей частей записи";
    case vault::RecordFault::BadNonce: return "испорчен одноразовый номер (nonce)";
    case vault::RecordFault::BadSealedEntry: return "испорчен зашифрованный текст";
    case vault::RecordFault::AuthenticationFailed:
        return "не прошла проверку подлинности: изменена или зашифрована другим ключом";
    case vault::RecordFault::PlainNotAscii: return "расшифрованный текст не ASCII";
    case vault::RecordFault::TooLong: return "строка длиннее любой записи";
    }
    return "неизвестное повреждение";
}

} // namespace

std::string damagedLineText(const vault::StoreLine& line)
{
    return damagedLineText(line.number, line.fault, line.bytes.empty());
}

std::string damagedLineText(std::size_t number, vault::RecordFault fault, bool empty)
{
    return "строка " + std::to_string(number) + ": " + faultReason(fault, empty) + '\n';
}

} // namespace cli
