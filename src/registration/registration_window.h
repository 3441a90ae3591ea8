#pragma once
// The registration window, where the user name and the master password are chosen.

#include "files/directory.h"

#include <functional>

namespace registration {

// Opens the registration window; new dialogs belong to it. Once the key file is
// written, the success dialog's button closes it and calls `handOver`, which
// opens what comes next.
void openRegistrationWindow(const vault::Directory& directory, std::function<void()> handOver);

} // namespace registration
