#pragma once
// The temporaries a replace cut short by a crash leaves behind (file_replace.h).

#include "files/directory.h"

#include <initializer_list>
#include <string_view>

namespace vault {

// Removes the temporaries "<name>.tmp-<tag>-XXXXXX", for each of `names` (and
// beside the file a linked name leads to), that a replace cut short by a crash
// left behind: those of this directory's writers only, by their tag; another
// machine's (synced here) or another directory's (sharing a link target, where
// this directory's lock does not reach) are left alone. Only for a directory no
// other process is writing in.
void removeStaleTemporaries(const Directory& directory, std::initializer_list<std::string_view> names);

} // namespace vault
