#pragma once
// The copies of Passwords that a sync tool leaves beside it, told after an unlock
// and merged on request by the companion's merge: planned by housekeeping, appended
// all or nothing by the vault. The copies themselves are never changed.

#include "vault/directory.h"
#include "vault/secure.h"

namespace manager {

// Whether the sync tools' copies of Passwords lie beside it.
[[nodiscard]] bool syncCopiesExist(const vault::Directory& directory);

// When there are copies, opens the notice that counts them and the entries they
// hold that the store lacks, with «Объединить» and «Не сейчас»; `key` opens the store.
void offerSyncCopies(const vault::Directory& directory, const vault::VaultKey& key);

} // namespace manager
