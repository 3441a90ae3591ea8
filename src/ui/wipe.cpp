/*
 * Overwrites the buffer behind a shared Qt string in place, and makes copies that such an
 * overwrite does not reach.
 */
#include "ui/wipe.h"

#include <openssl/crypto.h>

namespace ui {

void wipeShared(QString text)
{
    if (text.isEmpty() || !text.data_ptr().isMutable())
        return;
    // constData() never detaches; data() would copy a shared buffer and wipe only the copy.
    OPENSSL_cleanse(const_cast<QChar*>(text.constData()), static_cast<std::size_t>(text.size()) * sizeof(QChar));
}

void wipeShared(QByteArray bytes)
{
    if (bytes.isEmpty() || !bytes.data_ptr().isMutable())
        return;
    OPENSSL_cleanse(const_cast<char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

QString unsharedCopy(const QString& text) { return QString(text.constData(), text.size()); }

} // namespace ui
