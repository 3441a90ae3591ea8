#pragma once
// The program's own colours for everything its windows do not colour
// themselves (captions, menus, drop-down lists, selections), so that no desktop
// theme, a dark one above all, changes what the windows show.

#include <QPalette>

namespace ui {

// A light palette with every colour role set in every colour group.
[[nodiscard]] QPalette lightPalette();

} // namespace ui
