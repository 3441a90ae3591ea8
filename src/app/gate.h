#pragma once
// The start-up sequence and the gate that picks the first window.

#include <filesystem>
#include <functional>

namespace app {

// One gate run: opens the disclaimer, the main window or (after preparing an
// empty store) the registration window. `then` runs once no application window
// remains open.
void User_Agreement(const std::filesystem::path& directory, std::function<void()> then);

// Runs the gate up to three times, one run after another.
void Start_Up(const std::filesystem::path& directory);

} // namespace app
