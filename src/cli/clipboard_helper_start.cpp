#include "cli/clipboard_helper_start.h"

#include "files/file_access.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>

namespace cli {

namespace {

// Long enough for a helper to start Qt and reach a busy compositor.
constexpr auto answerPatience = std::chrono::seconds(10);

// Runs in the forked child, where only async-signal-safe calls are allowed: forks
// again so that the helper is nobody's child to wait for, and runs it there.
[[noreturn]] void becomeHelper(const char* program, const char* seconds, int input, int answer)
{
    if (::setsid() < 0 || ::fork() != 0)
        ::_exit(0);
    const int nothing = ::open("/dev/null", O_WRONLY);
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(answer, STDOUT_FILENO) < 0 || ::dup2(nothing, STDERR_FILENO) < 0
        || ::chdir("/") != 0)
        ::_exit(127);
    ::close_range(3, UINT_MAX, 0);
    char* const arguments[] = {const_cast<char*>(program), const_cast<char*>(seconds), nullptr};
    ::execv(program, arguments);
    ::_exit(127);
}

// The helper's one line, read until it ends, the helper closes the pipe or the patience runs out.
std::string readAnswer(int fd)
{
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + answerPatience;
    while (answer.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        char buffer[16];
        const ssize_t got = polled > 0 ? ::read(fd, buffer, sizeof buffer) : 0;
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    return answer;
}

} // namespace

std::string clipboardHelperPath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (self.parent_path() / "password-manager-clipboard").string();
}

bool startClipboardHelper(const std::string& program, std::string_view secret, unsigned seconds)
{
    int input[2];
    int answer[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(answer, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    const std::string secondsText = std::to_string(seconds);
    const pid_t child = ::fork();
    if (child == 0)
        becomeHelper(program.c_str(), secondsText.c_str(), input[0], answer[1]);
    ::close(input[0]);
    ::close(answer[1]);
    if (child > 0)
        ::waitpid(child, nullptr, 0); // the first child ends as soon as it has forked the helper
    const bool handed = child > 0 && !vault::writeAll(input[1], secret);
    ::close(input[1]);
    const bool ready = handed && readAnswer(answer[0]) == "ready\n";
    ::close(answer[0]);
    return ready;
}

} // namespace cli
