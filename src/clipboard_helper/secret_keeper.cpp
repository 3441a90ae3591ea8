#include "clipboard_helper/secret_keeper.h"

#include "ui/secret_clipboard.h"
#include "ui/wipe.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace clipboard_helper {

namespace {

// A copy of every format of `data` that can be read now: the owner that offers
// them may be gone by the time they are given back.
std::unique_ptr<QMimeData> copyOf(const QMimeData* data)
{
    if (!data || data->formats().isEmpty())
        return nullptr;
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : data->formats())
        copy->setData(format, data->data(format));
    return copy;
}

} // namespace

SecretKeeper::SecretKeeper(QString secret, std::chrono::seconds lifetime)
    : secret_(std::move(secret))
{
    lifetime_.setSingleShot(true);
    lifetime_.setInterval(lifetime);
    connect(&lifetime_, &QTimer::timeout, this, &SecretKeeper::giveBack);
}

SecretKeeper::~SecretKeeper() { ui::wipeShared(secret_); }

bool SecretKeeper::put()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    earlier_ = copyOf(clipboard->mimeData(QClipboard::Clipboard));
    auto* data = new QMimeData;
    data->setText(secret_);
    data->setData(ui::SecretClipboard::secretHint(), QByteArrayLiteral("secret"));
    clipboard->setMimeData(data, QClipboard::Clipboard);
    holdsSecret_ = clipboard->ownsClipboard();
    if (!holdsSecret_)
        return false;
    // Connected only now: taking the clipboard above is a change too.
    connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            clipboardChanged();
    });
    lifetime_.start();
    return true;
}

void SecretKeeper::giveBack()
{
    lifetime_.stop();
    if (!holdsSecret_)
        return;
    holdsSecret_ = false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Replacing the secret's data deletes it; the text it shared with secret_ is wiped here.
    if (earlier_)
        clipboard->setMimeData(earlier_.release(), QClipboard::Clipboard);
    else
        clipboard->clear(QClipboard::Clipboard);
    ui::wipeShared(secret_);
    // With the earlier content given back, it is served until someone takes the clipboard.
    if (!clipboard->ownsClipboard())
        emit finished();
}

void SecretKeeper::clipboardChanged()
{
    if (QGuiApplication::clipboard()->ownsClipboard())
        return;
    // Someone else copied: what they copied stays, and there is nothing left to serve.
    holdsSecret_ = false;
    lifetime_.stop();
    emit finished();
}

} // namespace clipboard_helper
