#pragma once
// How a benchmark of the windows starts: "NAME DIR [REPEAT]", the master password
// as one line of standard input, the offscreen platform unless another is set.

#include <filesystem>
#include <optional>
#include <string>

namespace bench {

struct WindowBenchStart {
    std::filesystem::path directory;
    std::string password;
    int repeat = 5;
};

// Reads the arguments and the password and chooses the platform, before the
// application is made; prints "usage: USAGE" and gives nothing without DIR.
[[nodiscard]] std::optional<WindowBenchStart> startWindowBench(int argc, char** argv, const char* usage);

} // namespace bench
