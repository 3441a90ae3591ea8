/*
 * Walks /proc/self/smaps line by line: an address range opens each area, and the VmFlags line
 * further down belongs to the range last seen.
 */
#include "support/memory_flags.h"

#include <cstdint>
#include <fstream>
#include <sstream>

std::vector<std::string> memoryFlags(const void* address)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        // Detail lines such as "Anonymous:" do not parse as two hex numbers joined by a dash. The
        // end is exclusive.
        if (fields >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            std::istringstream words(line.substr(8));
            std::vector<std::string> flags;
            for (std::string flag; words >> flag;)
                flags.push_back(flag);
            return flags;
        }
    }
    return {"<no area>"};
}
