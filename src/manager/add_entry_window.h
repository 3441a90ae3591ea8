#pragma once
// The add-entry window: service name, login and password of a new entry.

#include <filesystem>

namespace manager {

// Opens a new add-entry window with empty fields.
void Add_Pass(const std::filesystem::path& directory);

} // namespace manager
