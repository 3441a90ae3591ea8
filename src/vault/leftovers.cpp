#include "vault/leftovers.h"

#include "files/write_policy.h"
#include "vault/agreement_file.h"
#include "vault/bin.h"
#include "vault/change_record.h"
#include "vault/key_file.h"
#include "vault/store.h"

namespace vault {

void removeLeftoverTemporaries(const Directory& directory)
{
    removeStaleTemporaries(directory, {keyFileName, storeFileName, agreementFileName, changeRecordName, appendRecordName, binFileName});
}

} // namespace vault
