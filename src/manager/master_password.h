#pragma once
// Typed secrets handed to the vault: ASCII text copied into wiped buffers.

#include "vault/key_file.h"
#include "vault/secure.h"

#include <QString>

#include "vault/directory.h"

namespace manager {

// The Latin-1 bytes of an ASCII text, in a buffer that is wiped when freed.
vault::SecureString secureLatin1(const QString& text);

// Runs checkMaster on an ASCII text.
vault::MasterCheck checkMaster(const vault::Directory& directory, const QString& typed);

} // namespace manager
