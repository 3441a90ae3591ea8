#pragma once
// What the fuzz targets share: the check of a property, the mark of the helpers
// that judge or build inputs, and one such helper.

#include <cstddef>
#include <cstring>
#include <string_view>

// Stops the fuzzer on a broken property: libFuzzer keeps the input as a crash.
inline void expect(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// A helper that only builds or judges inputs runs uninstrumented: tracing every
// step of its loops would cost more than the code under test, and tells the
// fuzzer nothing.
#define UNTRACED __attribute__((no_sanitize("coverage")))

// How many line feeds `text` holds, counted by memchr.
UNTRACED inline std::size_t lineFeedsIn(std::string_view text)
{
    std::size_t count = 0;
    for (const char* at = text.data(), *end = at + text.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr; ++at)
        ++count;
    return count;
}
