#include "vault/backup_pruning.h"

#include "files/cut_points.h"
#include "files/write_policy.h"
#include "vault/key_file.h"
#include "vault/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <optional>

namespace vault {

namespace {

// A backup's stamp "YYYYMMDD-HHMMSS" and its spare number ("-2", ...; 1 without one).
struct Stamp {
    std::string text;
    int spare = 1;
    auto operator<=>(const Stamp&) const = default;
};

std::optional<Stamp> stampOf(std::string_view name, std::string_view start)
{
    if (!name.starts_with(start))
        return std::nullopt;
    std::string_view rest = name.substr(start.size());
    constexpr std::size_t size = 15; // YYYYMMDD-HHMMSS
    if (rest.size() < size || rest[8] != '-'
        || rest.substr(0, 8).find_first_not_of("0123456789") != std::string_view::npos
        || rest.substr(9, 6).find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    Stamp stamp{std::string(rest.substr(0, size))};
    rest.remove_prefix(size);
    if (rest.empty())
        return stamp;
    if (rest.size() < 2 || rest[0] != '-'
        || std::from_chars(rest.data() + 1, rest.data() + rest.size(), stamp.spare).ptr != rest.data() + rest.size())
        return std::nullopt;
    return stamp;
}

// The local time `stamp` names, in seconds since 1970.
std::time_t secondsOf(const std::string& stamp)
{
    std::tm local {};
    local.tm_year = std::stoi(stamp.substr(0, 4)) - 1900;
    local.tm_mon = std::stoi(stamp.substr(4, 2)) - 1;
    local.tm_mday = std::stoi(stamp.substr(6, 2));
    local.tm_hour = std::stoi(stamp.substr(9, 2));
    local.tm_min = std::stoi(stamp.substr(11, 2));
    local.tm_sec = std::stoi(stamp.substr(13, 2));
    local.tm_isdst = -1;
    return std::mktime(&local);
}

} // namespace

std::vector<std::string> pruneStoreBackups(const Directory& directory)
{
    std::vector<std::string> deleted;
    const FileLocation store = locateFile(directory, storeName);
    const FileLocation key = locateFile(directory, std::string(keyFileName));
    struct stat keyInfo {};
    if (store.error || key.error || ::fstatat(key.directory.fd(), key.name.c_str(), &keyInfo, 0) != 0)
        return deleted; // without the Key's time, no backup can be told from the start's
    const std::string storeStart = store.name + ".backup-";
    const std::string keyStart = key.name + ".backup-";
    std::vector<Stamp> pairs; // the stamps of the Key's backups
    for (const std::string& name : key.directory.names())
        if (const auto stamp = stampOf(name, keyStart))
            pairs.push_back(*stamp);
    std::vector<std::pair<Stamp, std::string>> pruned;
    for (const std::string& name : store.directory.names()) {
        const auto stamp = stampOf(name, storeStart);
        if (!stamp || std::find(pairs.begin(), pairs.end(), *stamp) != pairs.end()
            || secondsOf(stamp->text) <= keyInfo.st_mtim.tv_sec)
            continue;
        pruned.emplace_back(*stamp, name);
    }
    if (pruned.size() <= keptStoreBackups)
        return deleted;
    std::sort(pruned.begin(), pruned.end());
    for (std::size_t i = 0; i + keptStoreBackups < pruned.size(); ++i) {
        beforeFileCall(FileCall::Unlink);
        if (::unlinkat(store.directory.fd(), pruned[i].second.c_str(), 0) == 0)
            deleted.push_back(pruned[i].second);
    }
    store.directory.sync();
    return deleted;
}

} // namespace vault
