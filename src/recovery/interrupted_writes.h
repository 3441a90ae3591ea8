#pragma once
// The recovery of writes cut short, in the one order both front-ends follow
// before anything reads the files: a change of the master password is finished
// first (its record names temporaries that must not be taken for stale ones),
// then an append of entries is undone, then leftover temporaries are swept. Its
// words are the same in the windows and at the terminal.

#include "files/directory.h"

#include <string>
#include <vector>

namespace recovery {

struct Recovered {
    // What stopped the recovery, a sentence a line: what could not be done, why,
    // what to do, and that nothing was changed; empty when nothing did.
    std::vector<std::string> failure;
    // What was finished or undone, and the records left alone, a sentence each.
    std::vector<std::string> notes;
};

// Recovers `directory`; `sweep`, for a writer that holds the directory lock,
// also removes the temporaries its writers left.
[[nodiscard]] Recovered finishInterruptedWrites(const vault::Directory& directory, bool sweep);

} // namespace recovery
