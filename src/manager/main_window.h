#pragma once
// The main window: the hub from which entries are added and viewed.

#include "files/directory.h"

namespace manager {

// Opens the main window; dialogs opened from now on belong to it.
void openMainWindow(const vault::Directory& directory);

} // namespace manager
