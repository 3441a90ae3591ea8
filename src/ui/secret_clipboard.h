#pragma once
// Copying a login or password the way clipboard managers expect of a password
// manager: plain text only, marked secret so that they keep no history of it,
// and taken back after a while and at exit if it is still what was copied.

#include <QObject>
#include <QString>

class QTimer;

namespace ui {

class SecretClipboard : public QObject {
    Q_OBJECT
public:
    static SecretClipboard& instance();

    // Puts `text` on the clipboard (never the selection) and starts the clearing delay.
    void copy(const QString& text);
    // Empties the clipboard if it still holds what this program put there.
    void clearIfStillOurs();

    // How long a copied secret stays: 30 seconds. Exposed so that a test can shorten it.
    QTimer* clearTimer() const { return timer_; }

    // The MIME entry, with the bytes "secret", that clipboard managers honour.
    static QString secretHint() { return QStringLiteral("x-kde-passwordManagerHint"); }

private:
    SecretClipboard();
    QTimer* timer_;
    QString copied_;
};

} // namespace ui
