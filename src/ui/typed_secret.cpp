/*
 * Turns typed text into byte strings for the vault and tests it for ASCII in place. The Latin-1
 * path overwrites its temporary array; the UTF-8 path encodes by hand, straight into the result,
 * so no intermediate array holds the text.
 */
#include "ui/typed_secret.h"

#include "vault/charset.h"

#include <openssl/crypto.h>

namespace ui {

namespace {

// `bytes` must be the array's only owner: on a shared one data() would detach, and just the new
// copy would be overwritten.
vault::SecureString wipedCopy(QByteArray bytes)
{
    vault::SecureString copy(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return copy;
}

} // namespace

bool isAscii(const QString& text)
{
    const QStringView units(text);
    return vault::isAscii(std::u16string_view(units.utf16(), std::size_t(units.size())));
}

vault::SecureString secureLatin1(const QString& text) { return wipedCopy(text.toLatin1()); }

vault::SecureString secureUtf8(const QString& text)
{
    vault::SecureString bytes;
    bytes.reserve(3 * static_cast<std::size_t>(text.size())); // no unit takes more, a pair takes 4 for two
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const std::size_t length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (length == 1) {
            bytes += static_cast<char>(code);
            continue;
        }
        // For U+0416, length 2, the lead byte is 0xC0 | 0x10 = 0xD0 and the loop adds 0x80 | 0x16
        // = 0x96.
        static constexpr unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
        bytes += static_cast<char>(lead[length] | code >> 6 * (length - 1));
        for (std::size_t k = length - 1; k-- > 0;)
            bytes += static_cast<char>(0x80 | ((code >> 6 * k) & 0x3F));
    }
    return bytes;
}

} // namespace ui
