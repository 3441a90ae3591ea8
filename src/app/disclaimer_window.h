#pragma once

#include "files/directory.h"

namespace app {

// Writes the disclaimer into the agreement file anew and opens the disclaimer
// window, whose two buttons record the verdict and close it.
// False when the file could not be written: that is reported instead.
[[nodiscard]] bool openDisclaimerWindow(const vault::Directory& directory);

} // namespace app
