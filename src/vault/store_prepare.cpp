// Preparing the store for a registration. Invariant: a store with content is
// kept as a backup copy before an empty one takes its place
// (files/write_policy.h); nothing that is not a regular file is touched, and
// nothing is ever deleted.

#include "files/write_policy.h"
#include "vault/store.h"
#include "vault/store_file.h"

#include <sys/stat.h>

#include <string>

namespace vault {

StoreState inspectStore(const Directory& directory)
{
    StoreState state;
    switch (presenceOf(directory, storeName, state.error)) {
    case Presence::Missing:
        state.kind = StoreState::Kind::Missing;
        return state;
    case Presence::Unknown:
        return state;
    case Presence::Present:
        break;
    }
    Descriptor file;
    struct stat info {};
    if ((state.error = openRegularFile(directory, storeName, O_RDONLY, file, info)))
        return state;
    state.kind = info.st_size > 0 ? StoreState::Kind::HasContent : StoreState::Kind::Empty;
    return state;
}

StorePreparation prepareEmptyStore(const Directory& directory)
{
    StorePreparation result;
    const StoreState state = inspectStore(directory);
    switch (state.kind) {
    case StoreState::Kind::Unreadable:
        result.error = state.error;
        break;
    case StoreState::Kind::Missing:
        result.error = createEmptyFile(directory, storeName, privateFileMode);
        break;
    case StoreState::Kind::Empty: {
        // An empty store holds nothing to keep: the same file stays (it may be a
        // link the user made on purpose), made private since entries will go into
        // it, but never made writable against its owner's wish.
        Descriptor file;
        struct stat info {};
        if (!(result.error = openRegularFile(directory, storeName, O_RDONLY, file, info))
            && ::fchmod(file.get(), info.st_mode & privateFileMode) != 0)
            result.error = lastError();
        break;
    }
    case StoreState::Kind::HasContent: {
        // Its entries were sealed under a key file that is gone: they cannot be read
        // now, but a restored key file opens them again, so they are kept aside under
        // a backup name before an empty store takes the name.
        KeptReplace kept;
        result.error = replaceKeepingBackup(directory, storeName, privateFileMode,
                                            [](int) { return std::error_code{}; }, kept);
        if (!result.error)
            result.backup = kept.backup;
        break;
    }
    }
    return result;
}

std::error_code ensureStore(const Directory& directory)
{
    std::error_code error;
    switch (presenceOf(directory, storeName, error)) {
    case Presence::Missing:
        return createEmptyFile(directory, storeName, privateFileMode);
    case Presence::Present:
        return {};
    case Presence::Unknown:
        break;
    }
    return error;
}

} // namespace vault
