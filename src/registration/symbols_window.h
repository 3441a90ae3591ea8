#pragma once
// The allowed-symbols window: a read-only list of the characters a master
// password may contain.

namespace registration {

// Opens a new allowed-symbols window; `symbols` names it from now on.
void openSymbolsWindow();

// Closes the window `symbols` names, if one was opened and is still open.
void closeSymbolsWindow();

} // namespace registration
