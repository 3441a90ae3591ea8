#pragma once
// The command-line companion of the password manager: reads, changes, exports,
// imports and salvages the entries of the files "Key" and "Passwords".

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// Exit statuses, also listed by --help.
enum ExitStatus {
    Done = 0,
    Refused = 1,      // damaged lines in the store, CSV rows or an entry that break the entry rules, a new master password refused
    Usage = 2,        // unknown command or option, missing argument
    WrongMaster = 3,  // the master password does not match the key file
    FileFailure = 4,  // a file could not be read, written or created
    ClosedPipe = 141, // the reader of standard output went away; nothing more was printed
};

// Runs one command line (without the program name); messages go to `out` and `err`.
[[nodiscard]] int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace cli
