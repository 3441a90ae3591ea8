#pragma once
// Process-wide protection of the secrets a vault program holds in memory, and of
// its files against being cut short by a signal. Called first thing in main().

#include <system_error>

namespace vault {

// Makes the process undumpable (no core file, no ptrace attach or /proc/PID/mem
// read by other processes of the same user), sets the core-size limit to zero,
// ignores SIGXFSZ so that a write past the file-size limit fails with EFBIG
// and is undone, rather than killing the process halfway through it, and locks
// the page of vault keys in memory (reserveKeyPage). The first failure is returned.
[[nodiscard]] std::error_code protectProcess();

// A standard descriptor started closed (">&-") is taken by /dev/null, read-only:
// no file or connection opened later gets its number, so nothing meant for
// standard output lands in it, and writing to it fails as writing to a closed
// one does.
void takeClosedStandardDescriptors();

} // namespace vault
