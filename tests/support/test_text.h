#pragma once
// Small text helpers every suite shares.

#include <QString>

#include <string>
#include <string_view>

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
