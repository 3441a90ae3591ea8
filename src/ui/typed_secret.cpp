#include "ui/typed_secret.h"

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

vault::SecureString secureLatin1(const QString& text) { return wipedCopy(text.toLatin1()); }

vault::SecureString secureUtf8(const QString& text) { return wipedCopy(text.toUtf8()); }

} // namespace ui
