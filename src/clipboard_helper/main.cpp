// password-manager-clipboard: started by the companion's clip command, detached
// from it. Reads the secret from standard input until its end, takes the
// clipboard of the session's display, answers "ready" on standard output, and
// keeps the secret there for the number of seconds given as its one argument.
// Without a reachable display it ends without answering.

#include "clipboard_helper/display_choice.h"
#include "clipboard_helper/qt_clipboard.h"
#include "clipboard_helper/secret_keeper.h"
#include "clipboard_helper/wayland_clipboard.h"
#include "files/secure.h"
#include "vault/process.h"

#include <QGuiApplication>
#include <QTimer>

#include <openssl/crypto.h>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <memory>
#include <string_view>

namespace {

// The helper has no terminal of its own: Qt's warnings would only reach whatever
// the companion's caller reads.
void ignoreMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

vault::SecureString readSecret()
{
    vault::SecureString secret;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            secret.append(buffer, static_cast<std::size_t>(got));
    OPENSSL_cleanse(buffer, sizeof buffer);
    return secret;
}

// Tells the companion that the clipboard holds the secret; false when it has gone.
bool answerReady()
{
    const std::string_view ready = "ready\n";
    const bool told = ::write(STDOUT_FILENO, ready.data(), ready.size()) == static_cast<ssize_t>(ready.size());
    // Nothing more is said: the companion's pipe is given up.
    const int nothing = ::open("/dev/null", O_WRONLY);
    ::dup2(nothing, STDOUT_FILENO);
    ::close(nothing);
    return told;
}

} // namespace

int main(int argc, char** argv)
{
    // The answer must not land in the display's connection, opened later.
    vault::takeClosedStandardDescriptors();
    // Its memory holds a secret: no core file, no reading by other processes.
    static_cast<void>(vault::protectProcess());
    // A companion gone before the answer must not kill the helper while it holds the clipboard.
    std::signal(SIGPIPE, SIG_IGN);
    qInstallMessageHandler(ignoreMessage);
    unsigned seconds = 0;
    const std::string_view given = argc == 2 ? argv[1] : "";
    if (const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), seconds);
        error != std::errc() || end != given.data() + given.size() || seconds == 0)
        return 2;
    const QByteArray platform = clipboard_helper::sessionPlatform();
    if (platform.isEmpty())
        return 1;
    qputenv("QT_QPA_PLATFORM", platform);
    // The focus window of Wayland is one pixel, with no title bar to draw.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");

    std::optional<vault::SecureString> secret(readSecret());
    int qtArgc = 1; // the seconds are no option of Qt's
    QGuiApplication application(qtArgc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    std::unique_ptr<clipboard_helper::SessionClipboard> clipboard;
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        auto wayland = std::make_unique<clipboard_helper::WaylandClipboard>();
        if (!wayland->usable())
            return 1;
        clipboard = std::move(wayland);
    } else {
        clipboard = std::make_unique<clipboard_helper::QtClipboard>();
    }
    clipboard_helper::SecretKeeper keeper(*clipboard, QByteArray(secret->data(), static_cast<qsizetype>(secret->size())),
                                          std::chrono::seconds(seconds));
    // The keeper's copy is the one it wipes once the secret is given back: this one goes now.
    secret.reset();
    QObject::connect(&keeper, &clipboard_helper::SecretKeeper::finished, &application, &QCoreApplication::quit);
    QObject::connect(&keeper, &clipboard_helper::SecretKeeper::taken, &application, [&keeper](bool held) {
        if (!held)
            QCoreApplication::exit(1);
        else if (!answerReady()) // the companion gave up waiting: the secret goes at once
            keeper.giveBack();
    });
    // Started from the event loop, so that an end decided at once (on X11) ends the loop.
    QTimer::singleShot(0, &keeper, &clipboard_helper::SecretKeeper::start);
    return QGuiApplication::exec();
}
