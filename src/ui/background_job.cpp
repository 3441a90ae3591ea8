/*
 * Keeps one atomic job count, shared by every BackgroundJob whatever its result type.
 */
#include "ui/background_job.h"

#include <atomic>

namespace ui {

namespace {
std::atomic<int> running{0};
} // namespace

int runningBackgroundJobs() { return running.load(); }

void detail::countBackgroundJob(int change) { running += change; }

} // namespace ui
