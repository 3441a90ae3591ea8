/*
 * Picks out the store backups that count toward the limit and unlinks the oldest of them. Stamps
 * gathered beside the Key exempt the store backups that share one, and the Key's modification time
 * exempts those no later than it. Exempt backups take up none of the kept places.
 */
#include "vault/backup_pruning.h"

#include "files/cut_points.h"
#include "files/write_policy.h"
#include "vault/key_file.h"
#include "vault/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vault {

std::vector<std::string> pruneStoreBackups(const Directory& directory)
{
    std::vector<std::string> deleted;
    const FileLocation store = locateFile(directory, storeName);
    const FileLocation key = locateFile(directory, std::string(keyFileName));
    struct stat keyInfo {};
    if (store.error || key.error || ::fstatat(key.directory.fd(), key.name.c_str(), &keyInfo, 0) != 0)
        return deleted; // without the Key's time, no backup can be told from the start's
    std::vector<BackupStamp> pairs; // the stamps of the Key's backups
    for (const std::string& name : key.directory.names())
        if (const auto stamp = backupStampOf(name, key.name))
            pairs.push_back(*stamp);
    std::vector<std::pair<BackupStamp, std::string>> pruned;
    for (const std::string& name : store.directory.names()) {
        const auto stamp = backupStampOf(name, store.name);
        // Times compare in whole seconds, so a backup stamped in the very second the Key was
        // written is kept.
        if (!stamp || std::find(pairs.begin(), pairs.end(), *stamp) != pairs.end()
            || stamp->seconds() <= keyInfo.st_mtim.tv_sec)
            continue;
        pruned.emplace_back(*stamp, name);
    }
    if (pruned.size() <= keptStoreBackups)
        return deleted;
    std::sort(pruned.begin(), pruned.end());
    // The order is oldest first: with 12 candidates and 10 to keep, i takes 0 and 1.
    for (std::size_t i = 0; i + keptStoreBackups < pruned.size(); ++i) {
        beforeFileCall(FileCall::Unlink);
        // A failed unlink does not stop the loop; its name is just not reported.
        if (::unlinkat(store.directory.fd(), pruned[i].second.c_str(), 0) == 0)
            deleted.push_back(pruned[i].second);
    }
    store.directory.sync();
    return deleted;
}

} // namespace vault
