#pragma once
// Viewing saved entries: the unlock dialog, the no-entries window, the list
// window and the entry window.

#include "files/directory.h"

namespace manager {

// Opens the unlock dialog when the store has content, else the no-entries window.
void openSavedEntries(const vault::Directory& directory);

} // namespace manager
