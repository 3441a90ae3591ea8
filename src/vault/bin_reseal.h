#pragma once
// The bin sealed anew by a change of the master password (master_change.h): each
// line it keeps under the old key is sealed under the new one and its HASH
// follows it, and each store line's pair (old HASH, new HASH) goes in as "anew"
// (bin.h), so that what another machine removed meanwhile still names a line.

#include "files/directory.h"
#include "files/file_replace.h"
#include "vault/bin_file.h"
#include "vault/key_file.h"

#include <initializer_list>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace vault {

// A store line sealed anew: removalOf of the old line and of the new one.
struct ResealedLine {
    std::string old;
    std::string next;
};

class BinResealing {
public:
    BinResealing() = default;
    BinResealing(const BinResealing&) = delete;
    BinResealing& operator=(const BinResealing&) = delete;
    // A bin it made, never replaced nor kept for a recovery, is removed.
    ~BinResealing();

    // Holds the bin under its lock (made empty when it is not there) and writes to a
    // temporary beside it, synced and read back, the bin and its sync copies with
    // every line that opens under `oldKey` sealed under `newKey` and the pairs of
    // `store`, as of now; lines under another key stay as they are.
    [[nodiscard]] std::error_code begin(const Directory& directory, const VaultKey& oldKey, const VaultKey& newKey,
                                        std::initializer_list<std::span<const ResealedLine>> store);
    [[nodiscard]] const FileLocation& location() const { return lock_.location(); }
    [[nodiscard]] const PendingReplace& file() const { return file_; }
    // Renames the temporary over the bin, then removes the sync copies it took in.
    [[nodiscard]] std::error_code commit();
    // Leaves the temporary (and a bin it made) for the recovery the record leads.
    void keepTemporary();

private:
    BinLock lock_;
    PendingReplace file_;
    std::vector<std::string> copies_;
    bool done_ = false; // replaced, or left to the recovery
};

} // namespace vault
