#pragma once
// Linked into a probe program: on the first paint of any window, prints the
// CLOCK_MONOTONIC time in nanoseconds and ends the process.
