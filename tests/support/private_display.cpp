/*
 * Starts the display servers as child processes and runs the clipboard tools against them. The
 * constructor does all the starting and reports failure only through problem_, so a test must look
 * at problem() before it uses the rest. Each server is awaited by its own sign of readiness: Xvfb
 * by the number it writes to a pipe, weston by its socket file in the temporary runtime directory.
 */
#include "support/private_display.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Xvfb tells the display number it found free on a descriptor it is given.
QString readDisplayNumber(int fd)
{
    QByteArray number;
    const QDeadlineTimer deadline(10'000);
    while (!number.endsWith('\n') && !deadline.hasExpired()) {
        pollfd ready{fd, POLLIN, 0};
        char byte = 0;
        // The deadline covers the whole number, so each poll gets only the time left. A timeout or
        // the end of the pipe leaves the loop with what has arrived, and an empty result means
        // failure.
        if (::poll(&ready, 1, static_cast<int>(deadline.remainingTime())) <= 0 || ::read(fd, &byte, 1) != 1)
            break;
        number.append(byte);
    }
    return QString::fromLatin1(number.trimmed());
}

// Ends a server politely, so that it removes its socket and lock file.
void end(QProcess& process)
{
    // Also covers a server that was never started, such as weston on an X11 display.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5'000)) {
        process.kill();
        process.waitForFinished(5'000);
    }
}

} // namespace

PrivateDisplay::PrivateDisplay(DisplayKind kind) : kind_(kind)
{
    int numberPipe[2];
    if (::pipe2(numberPipe, O_CLOEXEC) != 0) {
        problem_ = "no pipe for Xvfb's display number";
        return;
    }
    const int numberOut = numberPipe[1];
    // Runs in the child between fork and exec. It clears close-on-exec on the write end there,
    // without which Xvfb would find the descriptor closed.
    xvfb_.setChildProcessModifier([numberOut] { ::fcntl(numberOut, F_SETFD, 0); });
    // Xvfb tries the display numbers in turn and complains of each one taken.
    xvfb_.setStandardOutputFile(QProcess::nullDevice());
    xvfb_.setStandardErrorFile(QProcess::nullDevice());
    xvfb_.start("Xvfb", {"-displayfd", QString::number(numberOut), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ::close(numberPipe[1]);
    // The parent's write end is closed by now, so an Xvfb that dies ends the pipe at once and the
    // read does not sit out its ten seconds.
    const QString number = xvfb_.waitForStarted() ? readDisplayNumber(numberPipe[0]) : QString();
    ::close(numberPipe[0]);
    if (number.isEmpty()) {
        problem_ = "Xvfb did not start";
        return;
    }
    // The number 99 gives the display ":99" and, for Wayland, the socket "wayland-clip-99".
    display_ = ":" + number;
    if (kind_ == DisplayKind::X11)
        return;

    socket_ = "wayland-clip-" + number;
    QProcessEnvironment westonEnvironment = QProcessEnvironment::systemEnvironment();
    westonEnvironment.insert("DISPLAY", display_);
    westonEnvironment.insert("XDG_RUNTIME_DIR", runtime_.path());
    westonEnvironment.remove("WAYLAND_DISPLAY");
    weston_.setProcessEnvironment(westonEnvironment);
    weston_.setStandardOutputFile(runtime_.filePath("weston.log"));
    weston_.setStandardErrorFile(runtime_.filePath("weston.log"), QIODevice::Append);
    weston_.start("weston", {"--backend=x11-backend.so", "--socket=" + socket_, "--idle-time=0", "--width=640",
                             "--height=480"});
    const QDeadlineTimer deadline(20'000);
    while (!QFile::exists(runtime_.filePath(socket_)) && !deadline.hasExpired()
           && weston_.state() != QProcess::NotRunning)
        QThread::msleep(50);
    // Asks for the file again and not for the deadline, so a socket that appeared during the last
    // sleep still counts.
    if (!QFile::exists(runtime_.filePath(socket_)))
        problem_ = "weston did not start";
}

PrivateDisplay::~PrivateDisplay()
{
    // weston is a client of Xvfb, so it ends first, while its display still exists. The runtime
    // directory is removed only after this body.
    end(weston_);
    end(xvfb_);
}

QProcessEnvironment PrivateDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A leftover WAYLAND_DISPLAY could lead a tool to the user's own clipboard, and
    // QT_QPA_PLATFORM would fix a Qt program's platform whatever the display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
        environment.remove(name);
    if (kind_ == DisplayKind::X11) {
        environment.insert("DISPLAY", display_);
    } else {
        environment.insert("WAYLAND_DISPLAY", socket_);
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
    }
    return environment;
}

std::optional<QByteArray> PrivateDisplay::tool(const QString& program, const QStringList& arguments,
                                               const QByteArray& input) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    process.write(input);
    // Gives the tool its end of input; one that reads a text to copy would otherwise keep waiting.
    process.closeWriteChannel();
    // Each tool that keeps serving a copy forks for it and ends at once.
    if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // Present but possibly empty on success, which is why copy() asks only whether there is a
    // value.
    return process.readAllStandardOutput();
}

std::optional<QByteArray> PrivateDisplay::paste(const QString& type) const
{
    // X11 knows plain text by the target UTF8_STRING; other types go by their own name.
    if (kind_ == DisplayKind::X11)
        return tool("xclip", {"-o", "-selection", "clipboard", "-t", type == "text/plain" ? "UTF8_STRING" : type});
    return tool("wl-paste", {"--no-newline", "--type", type});
}

QStringList PrivateDisplay::offeredTypes() const
{
    const auto listed = kind_ == DisplayKind::X11 ? tool("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"})
                                                  : tool("wl-paste", {"--list-types"});
    // A failed tool and an empty clipboard both give an empty list.
    return listed ? QString::fromUtf8(*listed).split('\n', Qt::SkipEmptyParts) : QStringList();
}

bool PrivateDisplay::copy(const QByteArray& text) const
{
    if (kind_ == DisplayKind::X11)
        return tool("xclip", {"-i", "-selection", "clipboard"}, text).has_value();
    return tool("wl-copy", {}, text).has_value();
}
