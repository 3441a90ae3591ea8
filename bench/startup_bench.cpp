// startup-bench [RUNS]: starts startup-probe (the program, in a fresh empty
// directory, so it opens the disclaimer), bare-window-probe, and
// bare-window-probe with one line of text, RUNS times each, and prints the
// median time from starting the process to its first painted window.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

long long monotonicNs()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// Milliseconds from fork to the first paint the child reports, or -1.
double timeOne(const std::string& program, const char* argument)
{
    char pattern[] = "/tmp/startup-bench-XXXXXX";
    const char* directory = ::mkdtemp(pattern);
    int pipeFds[2];
    if (!directory || ::pipe(pipeFds) != 0)
        return -1;
    const long long start = monotonicNs();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        if (::chdir(directory) != 0)
            ::_exit(127);
        ::execl(program.c_str(), program.c_str(), argument, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[64] = {};
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer - 1);
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    std::filesystem::remove_all(directory);
    return n > 0 ? static_cast<double>(std::atoll(buffer) - start) / 1e6 : -1;
}

double median(const std::string& program, int runs, const char* argument = nullptr)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(timeOne(program, argument));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::atoi(argv[1]) : 21;
    const std::string here = std::filesystem::canonical("/proc/self/exe").parent_path();
    const double program = median(here + "/startup-probe", runs);
    const double bare = median(here + "/bare-window-probe", runs);
    const double text = median(here + "/bare-window-probe", runs, "text");
    std::printf("program_first_paint_ms=%.1f\nbare_window_first_paint_ms=%.1f\nbare_window_with_text_first_paint_ms=%.1f\n"
                "ratio_to_bare=%.2f\nratio_to_bare_with_text=%.2f\n",
                program, bare, text, program / bare, program / text);
    return program > 0 && bare > 0 && text > 0 ? 0 : 1;
}
