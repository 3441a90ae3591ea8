#pragma once
// Changing the master password: every entry sealed again under a new master salt
// and key, and every line of the bin (bin.h); Key, Passwords and the bin replaced
// as one (change_record.h says how a cut at any moment leaves the old files or the
// new ones, each whole).

#include "files/directory.h"
#include "vault/record.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vault {

// Where a change stopped, for the message that tells it.
enum class ChangeStage {
    ReadingStore,   // the entries under the current key
    WritingKey,     // the new Key's temporary
    WritingStore,   // the new Passwords' temporary
    ReadingBack,    // reading the new pair back with the new password
    WritingBin,     // the bin sealed anew, to its temporary
    KeepingBackups, // copying the old pair
    WritingRecord,  // the record of the change
    Replacing,      // renaming the new pair into place
};

struct MasterChange {
    std::error_code error; // Error::DamagedRecord when damagedLines are the reason
    ChangeStage stage = ChangeStage::ReadingStore; // where it failed, on error
    std::vector<DamagedLine> damagedLines;
    // On error: the record was left for the next start or companion command to
    // complete the change (finishMasterChange); otherwise nothing changed.
    bool finishesLater = false;
    std::string keyBackup;   // where the old pair is kept, on success
    std::string storeBackup;
};

// Decodes every entry of the store with `currentKey` (refused, with the damaged
// lines, unless every line decodes); seals each again, in order, under a new
// master salt and the key of `newPassword`, with a fresh record salt and nonce;
// reads the new Key and Passwords back from their temporaries with `newPassword`,
// requiring every entry to come back equal; keeps the old pair as
// "Key.backup-STAMP" and "Passwords.backup-STAMP"; seals the bin anew
// (bin_reseal.h); and only then puts the new files in place. On failure, unless finishesLater, every file is as it was and nothing
// is left behind. The caller holds the directory lock. A large store's work is
// shared between two threads.
[[nodiscard]] MasterChange changeMasterPassword(const Directory& directory, const VaultKey& currentKey,
                                                std::string_view newPassword);

// How a change went, in the Russian words both front-ends tell it: what it was
// doing when it failed (ending with ":"), what a failure leaves (starting with a
// space), and what a success did.
[[nodiscard]] std::string failedStageText(ChangeStage stage);
[[nodiscard]] std::string_view failureConsequenceText(bool finishesLater);
[[nodiscard]] std::string changedText(const MasterChange& change);

// The file operations of a change, in order; after each, the directory is in a
// state that a cut (a kill, a power loss) could leave.
enum class ChangeStep {
    KeyTemporaryMade,
    KeyTemporaryWritten,
    StoreTemporaryMade,
    StoreTemporaryWritten, // and the old pair's backups kept meanwhile
    PairReadBack,          // and the new store synced meanwhile
    BinTemporaryWritten,   // the bin sealed anew, synced, read back
    RecordTemporaryWritten,
    RecordWritten,
    KeyReplaced,
    StoreReplaced,
    BinReplaced,
    RecordRemoved,
};

// Calls `hook` after each step of every change from now on (none: nullptr). Only
// for the tests that cut a change at each step.
void setChangeStepHook(void (*hook)(ChangeStep step));

} // namespace vault
