#include "ui/typed_secret.h"

#include "vault/charset.h"

#include <openssl/crypto.h>

namespace ui {

namespace {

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

vault::SecureString secureUtf8(const QString& text) { return wipedCopy(text.toUtf8()); }

} // namespace ui
