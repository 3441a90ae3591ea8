#pragma once
// The copies of Passwords that a sync tool leaves beside it, told after an unlock
// and merged on request by the companion's merge: planned by housekeeping, appended
// all or nothing by the vault. The copies themselves are never changed.

#include "vault/directory.h"
#include "vault/secure.h"

#include <QString>

namespace manager {

// Whether the sync tools' copies of Passwords lie beside it.
[[nodiscard]] bool syncCopiesExist(const vault::Directory& directory);

enum class SyncOffer {
    NoCopies,
    Offered,   // the notice is open
    NothingNew // every copy is merged already: no notice unless asked for
};

// When there are copies, opens the notice that counts them and the entries they
// hold that the store lacks, with «Объединить» and «Не сейчас»; `key` opens the
// store. Copies that hold nothing new are offered for deletion instead, and only
// when `asked` (from the menu): after an unlock they are not told again.
SyncOffer offerSyncCopies(const vault::Directory& directory, const vault::VaultKey& key, bool asked = true);

// What the list window's tool tip adds while copies that hold nothing new lie beside the store.
[[nodiscard]] QString nothingNewInCopies();

} // namespace manager
