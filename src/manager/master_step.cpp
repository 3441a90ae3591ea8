#include "manager/master_step.h"

#include "ui/failure_window.h"
#include "ui/typed_secret.h"
#include "vault/key_file.h"

namespace manager {

std::optional<vault::VaultKey> unlockWithMaster(const vault::Directory& directory, const QString& typed,
                                                const MasterSlots& messages)
{
    if (!ui::isAscii(typed)) {
        messages.notAscii.show();
        return std::nullopt;
    }
    const vault::SecureString bytes = ui::secureLatin1(typed);
    const vault::MasterCheck check = vault::checkMaster(directory, {bytes.data(), bytes.size()});
    switch (check.outcome) {
    case vault::MasterCheck::Outcome::Match:
        return check.key;
    case vault::MasterCheck::Outcome::Mismatch:
        messages.wrong.show();
        break;
    case vault::MasterCheck::Outcome::KeyFileUnreadable:
        ui::openFailureWindow(QStringLiteral("прочитать"), vault::keyFileName, check.error);
        break;
    }
    return std::nullopt;
}

} // namespace manager
