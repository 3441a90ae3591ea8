#pragma once
// Programs under test whose locks fail, as on a file system without locks.

#include <QProcessEnvironment>

// The environment in which every flock() of a program fails with `error`
// (flock_refusal.cpp, preloaded).
[[nodiscard]] QProcessEnvironment refusingLocks(int error);
