#include "vault/leftovers.h"

#include "files/write_policy.h"
#include "vault/agreement_file.h"
#include "vault/bin.h"
#include "vault/bin_file.h"
#include "vault/change_record.h"
#include "vault/key_file.h"
#include "vault/store.h"

namespace vault {

void removeLeftoverTemporaries(const Directory& directory)
{
    removeStaleTemporaries(directory, {keyFileName, storeFileName, agreementFileName, changeRecordName, appendRecordName, binFileName});
    // The bin is beside the file the store is, where a linked store leads and no name of this directory does.
    if (const FileLocation bin = binLocation(directory); !bin.error && bin.directory.fd() != directory.fd())
        removeStaleTemporaries(bin.directory, {bin.name});
}

} // namespace vault
