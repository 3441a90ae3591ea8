/*
 * Holds one process-wide hook, which beforeFileCall runs; with none set, the call does nothing.
 */
#include "files/cut_points.h"

namespace vault {

namespace {
CutHook cutHook = nullptr;
} // namespace

void setCutHook(CutHook hook) { cutHook = hook; }

void beforeFileCall(FileCall call, int fd, std::string_view data, off_t offset)
{
    if (cutHook)
        cutHook(call, fd, data, offset);
}

} // namespace vault
