#pragma once
// Stops the fuzzer on a broken property: libFuzzer keeps the input as a crash.

inline void expect(bool holds)
{
    if (!holds)
        __builtin_trap();
}
