#pragma once
// The allowed-symbols window: a read-only list of the characters a master
// password may contain.

namespace registration {

// Opens a new allowed-symbols window, and remembers it as the latest.
void openSymbolsWindow();

// Closes the latest allowed-symbols window, if it is still open.
void closeSymbolsWindow();

} // namespace registration
