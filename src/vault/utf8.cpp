/*
 * Walks the text one sequence at a time, counting LFs, and stops at the first sequence that is cut
 * short, malformed or out of range. The yes-or-no check is the same scan, with 0 meaning that
 * nothing stopped it, so empty text passes.
 */
#include "vault/utf8.h"

namespace vault {

std::size_t firstLineNotUtf8(std::string_view text)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t lowest = 0;
        if (byte < 0x80) {
            line += byte == '\n' ? 1 : 0;
            ++i;
            continue;
        }
        if ((byte & 0xE0) == 0xC0) {
            length = 2;
            lowest = 0x80;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            lowest = 0x800;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            lowest = 0x10000;
        } else {
            return line;
        }
        // Checked before the loop below reads ahead, so a sequence cut off by the end of the text
        // is never read past it.
        if (i + length > text.size())
            return line;
        // The shift leaves the lead byte's own bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        char32_t code = byte & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return line;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
        if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return line;
        i += length;
    }
    return 0;
}

bool isUtf8(std::string_view text) { return firstLineNotUtf8(text) == 0; }

} // namespace vault
