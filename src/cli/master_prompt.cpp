#include "cli/master_prompt.h"

#include "vault/directory.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace cli {

namespace {

// A master password is short; a longer first line is not one.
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

} // namespace

std::optional<vault::SecureString> readMasterPassword(bool fromStandardInput, std::string& problem)
{
    if (fromStandardInput) {
        auto line = readLine(STDIN_FILENO);
        if (!line)
            problem = "Мастер-пароль не прочитан из стандартного ввода.";
        return line;
    }
    const vault::Descriptor terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios saved {};
    if (terminal.get() < 0 || ::tcgetattr(terminal.get(), &saved) != 0) {
        problem = "Нет терминала, чтобы спросить мастер-пароль: передайте его через --password-stdin.";
        return std::nullopt;
    }
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;
    writeText(terminal.get(), "Мастер-пароль: ");
    ::tcsetattr(terminal.get(), TCSAFLUSH, &silent);
    auto line = readLine(terminal.get());
    ::tcsetattr(terminal.get(), TCSAFLUSH, &saved);
    if (!line)
        problem = "Мастер-пароль не введен.";
    return line;
}

} // namespace cli
