#pragma once
// Starting the clipboard helper, the program that serves a copied secret after
// the companion has returned. It is started detached: in a session of its own,
// a grandchild that nobody waits for, with no descriptor of the companion's.

#include <string>
#include <string_view>

namespace cli {

// Where the helper is: beside the running companion, in the build tree as in the package.
[[nodiscard]] std::string clipboardHelperPath();

// Starts the helper `program`, hands it `secret` on its standard input (never on
// its command line or in its environment) and waits for its "ready": true once
// the clipboard holds the secret for `seconds`; false when the helper could not
// take a display's clipboard, ended or did not answer.
[[nodiscard]] bool startClipboardHelper(const std::string& program, std::string_view secret, unsigned seconds);

} // namespace cli
