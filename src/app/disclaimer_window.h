#pragma once

#include <filesystem>

namespace app {

// Writes the disclaimer into the agreement file anew and opens the disclaimer
// window, whose two buttons record the verdict and close it.
void User_Agreement_Conf(const std::filesystem::path& directory);

} // namespace app
