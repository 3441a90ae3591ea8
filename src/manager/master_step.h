#pragma once
// The master-password step shared by the unlock and save dialogs and the
// windows that write.

#include "files/directory.h"
#include "files/secure.h"
#include "ui/window.h"

#include <QString>

#include <optional>

namespace manager {

// What the typed password may be told, each in the dialog's own slot.
struct MasterSlots {
    ui::Slot wrong;    // "Неверный мастер-пароль!"
    ui::Slot notAscii; // no master password holds such characters
};

// The master-password field of a window that writes, captioned «Мастер-пароль:» on
// its left, with «Показать пароль» under it and its messages centred at `messageY`.
struct MasterArea {
    QLineEdit* master;
    MasterSlots masterSlots;
};
MasterArea placeMasterArea(ui::Window* window, QPoint fieldCentre, int fieldWidth, int messageY);

// Tests `typed` against the key file. Returns the vault key when it matches;
// otherwise says why and returns nothing: a wrong password in a slot, a key
// file that cannot be read in a failure window.
[[nodiscard]] std::optional<vault::VaultKey> unlockWithMaster(const vault::Directory& directory, const QString& typed,
                                                              const MasterSlots& messages);

} // namespace manager
