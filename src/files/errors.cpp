/*
 * Gives the vault's own failures a std::error_category, so that they travel as std::error_code
 * beside errno values. make_error_code pairs an Error's number with errorCategory(), and message()
 * turns that number back into text when a caller prints the code. The category holds no data, so
 * the whole program can share one instance.
 */
#include "files/errors.h"

#include <string>

namespace vault {

namespace {

class Category final : public std::error_category {
public:
    const char* name() const noexcept override { return "vault"; }
    std::string message(int value) const override
    {
        // There is no default label, so a compiler that warns about unhandled enumerators can
        // point at an Error added without a text.
        switch (static_cast<Error>(value)) {
        case Error::NotRegularFile:
            return "not a regular file";
        case Error::DanglingLink:
            return "symbolic link to a missing file";
        case Error::RecordTooLong:
            return "record too long";
        case Error::NoSpareName:
            return "no free backup name";
        case Error::NotKeyFile:
            return "not a key file";
        case Error::DamagedRecord:
            return "damaged record";
        case Error::SealingFailed:
            return "sealing failed";
        case Error::ReadOnlyFile:
            return "file is read-only";
        case Error::ForeignOwner:
            return "file belongs to another user";
        case Error::FileChanged:
            return "file changed while read";
        case Error::ChangeRecordDamaged:
            return "damaged record of a master-password change";
        case Error::ChangeFileLost:
            return "new file of a master-password change lost";
        case Error::ChangeNotVerified:
            return "new files read back differ";
        case Error::AppendRecordDamaged:
            return "append record damaged";
        case Error::AppendStoreReplaced:
            return "store replaced since the append's record";
        case Error::ChangeFileReplaced:
            return "file replaced since the change's record";
        case Error::ChangeFileMissing:
            return "file named by the change's record missing";
        case Error::HardLinked:
            return "file has hard links";
        case Error::CopyTooLarge:
            return "copy larger than any store";
        case Error::BinTooLarge:
            return "bin too large";
        }
        // Reached for a number outside the enum, which an error_code can carry since it stores a
        // plain int: 20 is BinTooLarge, 21 ends here.
        return "unknown vault error";
    }
};

} // namespace

const std::error_category& errorCategory()
{
    // Categories compare by address, so two codes are equal only if both point at this one object.
    // Being a function-local static, it is built on first use, even when that happens during
    // another file's static initialisation.
    static const Category category;
    return category;
}

} // namespace vault
