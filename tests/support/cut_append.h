#pragma once
// What an append of several entries killed partway leaves behind, written by the
// test itself.

#include "support/temp_dir.h"

#include <cstddef>
#include <string>

// Writes the store `store` (its bytes after the last LF a torn tail), then the
// record of an append of `lines` to it, then what a cut after the append's first
// `cut` bytes leaves in the same file: those bytes over the torn tail, followed by
// whatever of the tail they did not reach.
void writeCutAppend(const TempDir& dir, const std::string& store, const std::string& lines, std::size_t cut);
