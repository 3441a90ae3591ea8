#pragma once
// The registration window, where the master password is created.

#include "vault/directory.h"

namespace registration {

// Builds the registration window `okno_regi`; new dialogs belong to it.
void openRegistrationWindow(const vault::Directory& directory);

} // namespace registration
