#pragma once
// What a list window holds: the decrypted entries as the unlock read them, with
// their lines, and which of them this program has removed since. The windows
// that open its entries (the list window, its searches) share it.

#include "files/directory.h"
#include "files/secure.h"
#include "vault/store.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

namespace manager {

struct ListedEntries {
    vault::StoreRead read;
    std::vector<bool> removed;
    double masterBits = 0; // zxcvbn's estimate of the master password they were unlocked with
    // For merging the sync tools' copies: the key of the master password as it is
    // now, shared with the notices of copies opened from the window.
    std::shared_ptr<vault::VaultKey> key;
};

// Opens a new entry window on entry `index` of `listed`, whose `place` among its
// namesakes («2 из 3 с этим названием») is empty when it has none.
void openListedEntry(const vault::Directory& directory, const std::shared_ptr<ListedEntries>& listed, std::size_t index,
                     const QString& place);

} // namespace manager
