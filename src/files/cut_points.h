#pragma once
// Where a test ends the process as a power cut would: each call that changes a
// file's bytes or a name on disk passes here first, so that a test can stop a
// write at every such call, and a write after its first bytes.

#include <sys/types.h>

#include <string_view>

namespace vault {

enum class FileCall { Write, Copy, Rename, Unlink };

// Called before each such call, with the descriptor and the bytes of a write, and
// its offset (-1: at the descriptor's own).
using CutHook = void (*)(FileCall call, int fd, std::string_view data, off_t offset);

// nullptr: none (the program's). Only for tests.
void setCutHook(CutHook hook);

void beforeFileCall(FileCall call, int fd = -1, std::string_view data = {}, off_t offset = -1);

} // namespace vault
