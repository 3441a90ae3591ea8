#pragma once
// Tests the input rules apply to typed text.

#include <QString>

#include <algorithm>
#include <string_view>

namespace ui {

// True when every character is in U+0000..U+007F; the empty text is ASCII.
inline bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Whether at least one character of `characterClass` occurs in `text`.
inline bool containsClass(const QString& text, std::string_view characterClass)
{
    return std::any_of(characterClass.begin(), characterClass.end(),
                       [&text](char c) { return text.contains(QLatin1Char(c)); });
}

} // namespace ui
