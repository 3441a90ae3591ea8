#pragma once
// Work shared between the machine's cores: a large store's decoding, sealing and
// reading back, each part independent of the others.

#include <functional>
#include <initializer_list>

namespace vault {

// Runs each of `works` at the same time, the first in the caller's thread and each
// other in a thread of its own, and returns once all are done. Where no thread can
// be made, the rest run one after another in the caller's.
void runAtOnce(std::initializer_list<std::function<void()>> works);

} // namespace vault
