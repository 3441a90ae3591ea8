#pragma once
// Small text helpers every suite shares.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// A UTF-8 literal (Russian texts in the source) as a QString.
inline QString u(const char* text) { return QString::fromUtf8(text); }

// The bytes in lower-case hexadecimal, two digits per byte, high four bits first;
// written here rather than taken from the vault, so that tests check the vault's own.
inline std::string hexOf(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 0x0f];
    }
    return out;
}

// The lines of `text` that end in LF, without it; what follows the last LF is left out.
inline std::vector<std::string> linesOf(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.emplace_back(text.substr(start, end - start));
    return lines;
}
