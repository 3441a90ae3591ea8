#pragma once
// The window «Проверка паролей»: the audit the companion makes, of the entries a
// list window holds, told by service and login, never by password; and how long
// the master password would stand against a search of the key file.

#include "files/directory.h"
#include "vault/store.h"

namespace manager {

// Audits `entries` away from the event loop; `masterBits` is zxcvbn's estimate
// of the master password they were unlocked with.
void openHealthReport(const vault::Directory& directory, vault::Entries entries, double masterBits);

} // namespace manager
