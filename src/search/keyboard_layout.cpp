#include "search/keyboard_layout.h"

#include <array>
#include <cstdint>

namespace search {

namespace {

// The Russian layout's letters from «а» (U+0430) to «я» (U+044F), each with the key it is on.
constexpr std::string_view lowerKeys = "f,dult;pbqrkvyjghcnea[wxio]sm'.z";
// The same keys with Shift, for «А» (U+0410) to «Я» (U+042F).
constexpr std::string_view upperKeys = "F<DULT:PBQRKVYJGHCNEA{WXIO}SM\">Z";

// The Latin key of a Cyrillic letter, or 0 when `codePoint` is none.
char keyOf(std::uint32_t codePoint)
{
    if (codePoint >= 0x430 && codePoint <= 0x44F)
        return lowerKeys[codePoint - 0x430];
    if (codePoint >= 0x410 && codePoint <= 0x42F)
        return upperKeys[codePoint - 0x410];
    if (codePoint == 0x451) // ё
        return '`';
    if (codePoint == 0x401) // Ё
        return '~';
    return 0;
}

// The code point of the two-byte UTF-8 sequence at `text[at]`, or 0 when there is none.
std::uint32_t twoByteCodePoint(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if ((lead & 0xE0) != 0xC0 || at + 1 >= text.size())
        return 0;
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if ((next & 0xC0) != 0x80)
        return 0;
    return (std::uint32_t(lead & 0x1F) << 6) | (next & 0x3F);
}

} // namespace

std::optional<vault::SecureString> searchKey(std::string_view text)
{
    vault::SecureString key;
    key.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (static_cast<unsigned char>(c) < 0x80) {
            key.push_back(lowerAscii(c));
            ++at;
            continue;
        }
        // Cyrillic letters take two bytes; anything else non-ASCII matches nothing.
        const char latin = keyOf(twoByteCodePoint(text, at));
        if (latin == 0)
            return std::nullopt;
        key.push_back(lowerAscii(latin));
        at += 2;
    }
    return key;
}

} // namespace search
