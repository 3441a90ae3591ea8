#include "ui/secret_clipboard.h"

#include "ui/wipe.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace ui {

SecretClipboard& SecretClipboard::instance()
{
    // Created once, after the application object, and owned by it.
    static SecretClipboard* clipboard = new SecretClipboard;
    return *clipboard;
}

SecretClipboard::SecretClipboard()
    : QObject(QCoreApplication::instance())
    , timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(30'000);
    connect(timer_, &QTimer::timeout, this, &SecretClipboard::clearIfStillOurs);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &SecretClipboard::clearIfStillOurs);
}

void SecretClipboard::copy(const QString& text)
{
    clearIfStillOurs();
    // Not the widget's buffer: that is wiped when its window closes, and the
    // clipboard must keep the text until it is taken back.
    copied_ = unsharedCopy(text);
    auto* data = new QMimeData;
    data->setText(copied_);
    data->setData(secretHint(), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    timer_->start();
}

void SecretClipboard::clearIfStillOurs()
{
    timer_->stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    const bool stillOurs = !copied_.isEmpty() && data && data->hasFormat(secretHint()) && data->text() == copied_;
    wipeShared(copied_); // with the clipboard's own copy, when it is still ours
    copied_.clear();
    if (stillOurs)
        clipboard->clear(QClipboard::Clipboard);
}

} // namespace ui
