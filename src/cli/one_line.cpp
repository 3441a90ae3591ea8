/*
 * Turns each control byte into "?", one for one, so the text keeps its length.
 */
#include "cli/one_line.h"

#include <algorithm>

namespace cli {

std::string oneLine(std::string_view text)
{
    std::string line(text);
    // The cast matters for UTF-8: where char is signed, the byte 0xD1 of a Cyrillic letter is -47,
    // which is below 0x20, and the letter would be spoilt.
    std::replace_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    return line;
}

} // namespace cli
