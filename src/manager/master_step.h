#pragma once
// The master-password step shared by the unlock and save dialogs.

#include "ui/window.h"
#include "vault/directory.h"
#include "vault/secure.h"

#include <QString>

#include <optional>

namespace manager {

// The messages the step may show, each in the dialog's own slot.
struct MasterSlots {
    ui::Slot wrong;         // "Неверный мастер-пароль!"
    ui::Slot notAscii;      // no master password holds such characters
    ui::Slot keyUnreadable; // the key file cannot be read
};

// Tests `typed` against the key file. Returns the vault key when it matches;
// otherwise shows the slot that says why and returns nothing.
[[nodiscard]] std::optional<vault::VaultKey> unlockWithMaster(const vault::Directory& directory, const QString& typed,
                                                              const MasterSlots& messages);

} // namespace manager
