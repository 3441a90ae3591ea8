#pragma once
// The add-entry window: service name, login and password of a new entry.

#include "files/directory.h"

namespace manager {

// Opens a new add-entry window with empty fields.
void openAddEntryWindow(const vault::Directory& directory);

} // namespace manager
