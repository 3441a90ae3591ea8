#pragma once
// The bound on the store's backups: of those that edits, removals, merges and
// restores make, the newest ten are kept. Whatever an older one holds that the
// store lacks is in the bin (bin.h). Not under the rule: the pair a change of
// the master password keeps (a "Key.backup-" of the same stamp beside it), and
// every backup made no later than the Key the store is under now was written
// (the start's: a store kept aside from a lost Key, or from before a registration).

#include "files/directory.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vault {

inline constexpr std::size_t keptStoreBackups = 10;

// Deletes the store's backups under the rule past the newest keptStoreBackups
// (by their names' stamps), beside the file the store is; the names deleted.
// The caller holds the directory lock. A backup that cannot be judged is kept.
[[nodiscard]] std::vector<std::string> pruneStoreBackups(const Directory& directory);

} // namespace vault
