#pragma once
// The copies of Passwords that a sync tool leaves beside it, told after an unlock
// and merged on request by the companion's merge: planned by housekeeping, appended
// all or nothing by the vault. The copies themselves are never changed.

#include "files/directory.h"
#include "files/secure.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace manager {

// Whether the sync tools' copies of Passwords lie beside it.
[[nodiscard]] bool syncCopiesExist(const vault::Directory& directory);

// When there are copies, plans their merge on a thread of its own, then opens
// the notice that counts them and the entries they hold that the store lacks,
// with «Объединить» and «Не сейчас»; a copy too large for a store is named and
// skipped unread. `key` opens the store, as the holder of its key has it when
// the merge runs; the plan belongs to `owner` and ends with it, opening nothing.
// Copies that hold nothing new are offered for deletion instead when `asked`
// (from the menu); after an unlock they are not told again, and `nothingNew` runs.
void offerSyncCopies(const vault::Directory& directory, std::shared_ptr<const vault::VaultKey> key, QObject* owner,
                     bool asked = true, std::function<void()> nothingNew = {});

// What the list window's tool tip adds while copies that hold nothing new lie beside the store.
[[nodiscard]] QString nothingNewInCopies();

} // namespace manager
