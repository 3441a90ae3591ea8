#pragma once
// The kernel's flags for this process's memory, as /proc/self/smaps gives them.

#include <string>
#include <vector>

// The VmFlags of the memory area that holds `address` ("dd": left out of core
// dumps, "lo": locked in memory); a single "<no area>" when none holds it.
[[nodiscard]] std::vector<std::string> memoryFlags(const void* address);
