#include "clipboard_helper/secret_keeper.h"

#include "ui/secret_clipboard.h"
#include "ui/wipe.h"

#include <algorithm>

namespace clipboard_helper {

namespace {

// Whether `content` is a password some program marked secret, as this helper and the entry windows do.
bool marksSecret(const ClipboardContent& content)
{
    return std::any_of(content.begin(), content.end(), [](const QPair<QString, QByteArray>& format) {
        return format.first == ui::SecretClipboard::secretHint() && format.second == QByteArrayLiteral("secret");
    });
}

} // namespace

SecretKeeper::SecretKeeper(SessionClipboard& clipboard, QByteArray secret, std::chrono::seconds lifetime)
    : clipboard_(clipboard)
    , secret_(std::move(secret))
{
    lifetime_.setSingleShot(true);
    lifetime_.setInterval(lifetime);
    connect(&lifetime_, &QTimer::timeout, this, &SecretKeeper::giveBack);
    // Someone else copied: what they copied stays, and there is nothing left to serve.
    connect(&clipboard_, &SessionClipboard::lost, this, [this] {
        holdsSecret_ = false;
        lifetime_.stop();
        emit finished();
    });
}

SecretKeeper::~SecretKeeper() { ui::wipeShared(secret_); }

void SecretKeeper::start()
{
    clipboard_.whenReachable([this] { take(); });
}

void SecretKeeper::take()
{
    earlier_ = clipboard_.content();
    // An earlier password (an earlier clip's, a window's copy) is nothing to give back: the clipboard is emptied instead.
    if (marksSecret(earlier_)) {
        for (const auto& format : std::as_const(earlier_))
            ui::wipeShared(format.second);
        earlier_.clear();
    }
    clipboard_.offer({{QStringLiteral("text/plain;charset=utf-8"), secret_},
                      {QStringLiteral("text/plain"), secret_},
                      {ui::SecretClipboard::secretHint(), QByteArrayLiteral("secret")}});
    holdsSecret_ = clipboard_.owns();
    clipboard_.release();
    if (holdsSecret_)
        lifetime_.start();
    emit taken(holdsSecret_);
}

void SecretKeeper::giveBack()
{
    lifetime_.stop();
    if (holdsSecret_)
        clipboard_.whenReachable([this] { restore(); });
}

void SecretKeeper::restore()
{
    // Someone may have copied while the clipboard was being reached.
    if (holdsSecret_) {
        holdsSecret_ = false;
        clipboard_.offer(earlier_);
        // Replacing the secret's data dropped the clipboard's copies, which shared these bytes.
        ui::wipeShared(secret_);
    }
    clipboard_.release();
    // With the earlier content given back, it is served until someone takes the clipboard.
    if (!clipboard_.owns())
        emit finished();
}

} // namespace clipboard_helper
