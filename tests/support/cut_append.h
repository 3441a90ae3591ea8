#pragma once
// What an append of several entries killed partway leaves behind, written by the
// test itself.

#include "support/temp_dir.h"

#include <string>

// Writes the store `store`, then the record of an append to it, then the first
// bytes `cut` of the append after it, in the same file.
void writeCutAppend(const TempDir& dir, const std::string& store, const std::string& cut);
