#pragma once
// The window «Смена мастер-пароля»: the current master password, then a new one
// typed twice, changed by the vault's own change (as the companion's change-master).

#include "files/directory.h"

namespace manager {

void openMasterChangeWindow(const vault::Directory& directory);

} // namespace manager
