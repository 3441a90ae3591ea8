/*
 * Passes reading, offering and ownership checks on to Qt's clipboard, and turns its change signal
 * into lost() once the clipboard no longer belongs to this program.
 */
#include "clipboard_helper/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace clipboard_helper {

QtClipboard::QtClipboard()
{
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // The signal also comes for this program's own offers and for other modes, such as the X11
        // primary selection; neither is a loss.
        if (mode == QClipboard::Clipboard && !owns())
            emit lost();
    });
}

ClipboardContent qtClipboardContent()
{
    ClipboardContent content;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard))
        for (const QString& format : data->formats())
            content.append({format, data->data(format)});
    return content;
}

void QtClipboard::offer(const ClipboardContent& content)
{
    if (content.isEmpty()) {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        return;
    }
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : content)
        data->setData(format, bytes);
    // The clipboard takes ownership of data, so nothing deletes it here.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

bool QtClipboard::owns() const { return QGuiApplication::clipboard()->ownsClipboard(); }

} // namespace clipboard_helper
