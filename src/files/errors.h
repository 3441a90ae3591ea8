#pragma once
// Failures that are the vault's own, beside the system's errno values: every
// vault operation reports one or the other as a std::error_code.

#include <system_error>

namespace vault {

enum class Error {
    NotRegularFile = 1, // a directory, FIFO, device or socket where a file belongs
    DanglingLink,       // a symbolic link whose target does not exist
    RecordTooLong,      // a record longer than any reader accepts
    NoSpareName,        // every backup name of this second is taken
    NotKeyFile,         // the key file lacks the LF between verifier and salt
    DamagedRecord,      // a line of the store does not decode under the vault key
    SealingFailed,      // the random source or the cipher failed while sealing a record
    ReadOnlyFile,       // a file its owner may not write: no write changes it
    ForeignOwner,       // a replaced file would lose its owner: another user runs the write
    FileChanged,        // a file grew or shrank while it was read
    ChangeRecordDamaged, // the record of a master-password change is not in its format
    ChangeFileLost,      // a new file a change's record names is neither there nor in place
    ChangeNotVerified,   // the new files, read back, did not give what was written
    AppendRecordDamaged, // the record of an append of several lines is not in its format
    AppendStoreReplaced, // the store is no longer the file an append's record was made for
    ChangeFileReplaced,  // Key or Passwords is neither the file a change's record was made for nor its new one
    ChangeFileMissing,   // Key or Passwords, named by a change's record, is not there at all
    HardLinked,          // a file with other names, which a replace would split from it
    CopyTooLarge,        // a file named like a copy of the store, larger than any store: not read
    BinTooLarge,         // the bin (bin.h) is past its size: neither read nor written
};

const std::error_category& errorCategory();

inline std::error_code make_error_code(Error error) { return {static_cast<int>(error), errorCategory()}; }

} // namespace vault

template <>
struct std::is_error_code_enum<vault::Error> : std::true_type {};
