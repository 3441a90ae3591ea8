#pragma once
// The clipboard of the session's display, as the helper uses it: read whole,
// replaced whole, and watched for someone else taking it.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

namespace clipboard_helper {

// Each format the clipboard offers, with its bytes; empty when it offers nothing.
using ClipboardContent = QList<QPair<QString, QByteArray>>;

class SessionClipboard : public QObject {
    Q_OBJECT
public:
    // Calls `then` once the clipboard can be read and set, which on Wayland takes
    // the keyboard focus; the focus is kept until release().
    virtual void whenReachable(std::function<void()> then) = 0;
    virtual void release() = 0;
    // What the clipboard offers now.
    [[nodiscard]] virtual ClipboardContent content() = 0;
    // Takes the clipboard with `content`; empties it when `content` is empty.
    virtual void offer(const ClipboardContent& content) = 0;
    // Whether the clipboard holds what this program offered last.
    [[nodiscard]] virtual bool owns() const = 0;

signals:
    // Someone else took the clipboard from this program.
    void lost();
};

} // namespace clipboard_helper
