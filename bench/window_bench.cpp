/*
 * Gathers a window benchmark's settings from the arguments, standard input and the environment.
 */
#include "window_bench.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace bench {

std::optional<WindowBenchStart> startWindowBench(int argc, char** argv, const char* usage)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return std::nullopt;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // atoi gives 0 for text that is no number, and max raises that to one round.
    WindowBenchStart start{argv[1], {}, argc > 2 ? std::max(1, std::atoi(argv[2])) : 5};
    std::getline(std::cin, start.password);
    return start;
}

} // namespace bench
