#pragma once
// The registration window, where the master password is created.

#include <filesystem>

namespace registration {

// Builds the registration window `okno_regi`; new dialogs belong to it.
void Open_Registration(const std::filesystem::path& directory);

} // namespace registration
