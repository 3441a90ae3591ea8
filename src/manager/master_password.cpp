/*
 * Turns typed text into Latin-1 bytes and tests a typed password with the vault through such
 * bytes, which live only for the call.
 */
#include "manager/master_password.h"

#include <openssl/crypto.h>

namespace manager {

vault::SecureString secureLatin1(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    vault::SecureString copy(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // OPENSSL_cleanse because the optimizer may drop a plain memset before the free.
    OPENSSL_cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return copy;
}

vault::MasterCheck checkMaster(const vault::Directory& directory, const QString& typed)
{
    const vault::SecureString bytes = secureLatin1(typed);
    return vault::checkMaster(directory, {bytes.data(), bytes.size()});
}

} // namespace manager
