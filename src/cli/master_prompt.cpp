#include "cli/master_prompt.h"

#include "files/directory.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string_view>

namespace cli {

namespace {

// A password is short; a longer line is not one.
constexpr std::size_t maxPasswordSize = 64 * 1024;

// Reads one line from `fd` up to its LF (or the end), one byte at a time so that
// nothing after it is consumed.
std::optional<vault::SecureString> readLine(int fd)
{
    vault::SecureString line;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || line.size() > maxPasswordSize)
            return std::nullopt;
        if (n == 0) {
            if (line.empty())
                return std::nullopt;
            break;
        }
        if (c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// A prompt that cannot be shown is no reason to stop: the password can still be typed.
void writeText(int fd, std::string_view text)
{
    if (::write(fd, text.data(), text.size()) < 0) {
    }
}

// What a signal handler needs to turn echo back on: only plain data, set before
// the handlers are installed.
int echoTerminal = -1;
termios echoSettings {};

constexpr std::array endingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restoreEchoAndDie(int signal)
{
    ::tcsetattr(echoTerminal, TCSANOW, &echoSettings);
    // Dying by the same signal tells the shell what happened, as without the handler.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Turns echo off on an open terminal for its lifetime, and back on when a
// signal ends the program meanwhile.
class EchoOff {
public:
    explicit EchoOff(int terminal, const termios& saved)
    {
        echoTerminal = terminal;
        echoSettings = saved;
        struct sigaction action {};
        action.sa_handler = restoreEchoAndDie;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < endingSignals.size(); ++i)
            ::sigaction(endingSignals[i], &action, &previous_[i]);
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        silent.c_lflag |= ECHONL;
        ::tcsetattr(terminal, TCSAFLUSH, &silent);
    }
    ~EchoOff()
    {
        ::tcsetattr(echoTerminal, TCSAFLUSH, &echoSettings);
        for (std::size_t i = 0; i < endingSignals.size(); ++i)
            ::sigaction(endingSignals[i], &previous_[i], nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    std::array<struct sigaction, endingSignals.size()> previous_ {};
};

// Asks on the terminal with echo off, once per prompt; the lines typed, or
// nothing with `problem` set.
std::optional<std::array<vault::SecureString, 2>> askTerminal(std::initializer_list<std::string_view> prompts,
                                                              std::string& problem)
{
    const vault::Descriptor terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios saved {};
    if (terminal.get() < 0 || ::tcgetattr(terminal.get(), &saved) != 0) {
        problem = "Нет терминала, чтобы спросить пароль: передайте его через --password-stdin.";
        return std::nullopt;
    }
    std::array<vault::SecureString, 2> lines;
    auto line = lines.begin();
    for (const std::string_view prompt : prompts) {
        writeText(terminal.get(), prompt);
        const EchoOff echoOff(terminal.get(), saved);
        auto typed = readLine(terminal.get());
        if (!typed) {
            problem = "Пароль не введен.";
            return std::nullopt;
        }
        *line++ = std::move(*typed);
    }
    return lines;
}

// One password: the next line of standard input (`missing` when there is none),
// or asked once on the terminal with `prompt`.
std::optional<vault::SecureString> readOnePassword(bool fromStandardInput, const std::string& prompt,
                                                   const std::string& missing, std::string& problem)
{
    if (fromStandardInput) {
        auto line = readLine(STDIN_FILENO);
        if (!line)
            problem = missing;
        return line;
    }
    auto typed = askTerminal({prompt}, problem);
    if (!typed)
        return std::nullopt;
    return std::move((*typed)[0]);
}

} // namespace

std::optional<vault::SecureString> readMasterPassword(bool fromStandardInput, std::string& problem)
{
    return readOnePassword(fromStandardInput, "Мастер-пароль: ", "Мастер-пароль не прочитан из стандартного ввода.", problem);
}

std::optional<vault::SecureString> readOtherMasterPassword(bool fromStandardInput, const std::string& keyName,
                                                          std::string& problem)
{
    return readOnePassword(fromStandardInput, "Мастер-пароль ключа " + keyName + ": ",
                           "Мастер-пароль ключа " + keyName + " не прочитан: с --password-stdin он идет строкой после мастер-пароля.",
                           problem);
}

std::optional<vault::SecureString> readEntryPassword(bool fromStandardInput, std::string& problem)
{
    if (fromStandardInput) {
        auto line = readLine(STDIN_FILENO);
        if (!line)
            problem = "Пароль записи не прочитан: с --password-stdin он идет строкой после мастер-пароля.";
        return line;
    }
    auto typed = askTerminal({"Пароль записи: ", "Повторите пароль записи: "}, problem);
    if (!typed)
        return std::nullopt;
    if ((*typed)[0] != (*typed)[1]) {
        problem = "Пароли не совпадают.";
        return std::nullopt;
    }
    return std::move((*typed)[0]);
}

std::optional<std::array<vault::SecureString, 2>> readNewMasterPassword(bool fromStandardInput, const std::string& missing,
                                                                        std::string& problem)
{
    if (!fromStandardInput)
        return askTerminal({"Новый мастер-пароль: ", "Повторите новый мастер-пароль: "}, problem);
    std::array<vault::SecureString, 2> lines;
    for (vault::SecureString& line : lines) {
        auto read = readLine(STDIN_FILENO);
        if (!read) {
            problem = missing;
            return std::nullopt;
        }
        line = std::move(*read);
    }
    return lines;
}

std::optional<std::string> readAnswer(std::string_view prompt)
{
    writeText(STDERR_FILENO, prompt);
    auto line = readLine(STDIN_FILENO);
    if (!line)
        return std::nullopt;
    return std::string(line->data(), line->size());
}

} // namespace cli
