#pragma once
// A standard output whose reader has gone (`list | head -1`): the companion stops
// printing quietly, finishes whatever file work it began, and exits with its own
// status, as a shell reports a program ended by SIGPIPE.

namespace cli {

// Whether `fd` is a pipe or socket that nothing reads any more.
[[nodiscard]] bool readerGone(int fd);

} // namespace cli
