#pragma once
// What every fuzz target shares: the check of a property, and the mark of the
// helpers that judge or build inputs.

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
