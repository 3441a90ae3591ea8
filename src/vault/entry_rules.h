#pragma once
// The rules a new entry must pass before it is saved, whichever way it comes in
// (the add-entry window, an import). All are judged at once; callers pick the
// order in which they tell them.

#include <string_view>

namespace vault {

struct EntryProblems {
    bool serviceEmpty = false;
    bool loginEmpty = false;
    bool passwordEmpty = false;
    // A service name needs a Latin letter or a digit, and only ASCII, which is all a store holds.
    bool serviceUnusable = false;
    bool loginNotAscii = false;
    bool passwordNotAscii = false;

    [[nodiscard]] bool any() const
    {
        return serviceEmpty || loginEmpty || passwordEmpty || serviceUnusable || loginNotAscii || passwordNotAscii;
    }
};

// The fields as UTF-8 bytes.
[[nodiscard]] EntryProblems checkEntry(std::string_view service, std::string_view login, std::string_view password);

} // namespace vault
