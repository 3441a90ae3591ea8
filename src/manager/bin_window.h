#pragma once
// «Удаленные записи»: what left the store in the last 30 days (the bin, bin.h),
// newest first, never a password; the chosen line is put back as the companion's
// restore puts it, its password copied as the entry window copies one, or dropped
// for good after a question. The same window shows one entry's earlier versions.

#include "manager/known_entry.h"
#include "files/directory.h"
#include "vault/key_file.h"

#include <memory>

namespace manager {

// Opens the bin as `key` reads it: the key of a list window, as the master password now is.
void openBinWindow(const vault::Directory& directory, std::shared_ptr<const vault::VaultKey> key);

// Opens the earlier versions of `entry`, the entry an entry window shows (and follows).
void openEarlierVersions(const vault::Directory& directory, std::shared_ptr<const vault::VaultKey> key,
                         std::shared_ptr<const KnownEntry> entry);

} // namespace manager
