#pragma once
// Holds a secret on the clipboard for a while, marked secret for clipboard
// managers, then gives back what the clipboard held before, unless that was a
// password marked secret too (then it empties the clipboard); leaves the
// clipboard alone once someone else has taken it. taken() says whether the
// clipboard holds the secret, finished() that there is nothing left to serve.

#include "clipboard_helper/session_clipboard.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace clipboard_helper {

class SecretKeeper : public QObject {
    Q_OBJECT
public:
    // `secret` is kept as given, and wiped: it must share its bytes with no one.
    SecretKeeper(SessionClipboard& clipboard, QByteArray secret, std::chrono::seconds lifetime);
    ~SecretKeeper() override;
    SecretKeeper(const SecretKeeper&) = delete;
    SecretKeeper& operator=(const SecretKeeper&) = delete;

    // Remembers the clipboard's content and puts the secret in its place.
    void start();
    // Gives back the earlier content, or empties the clipboard when there was
    // none or it was a secret, if the clipboard still holds the secret.
    void giveBack();

signals:
    void taken(bool held);
    void finished();

private:
    void take();
    void restore();

    SessionClipboard& clipboard_;
    QByteArray secret_;
    ClipboardContent earlier_;
    QTimer lifetime_;
    bool holdsSecret_ = false;
};

} // namespace clipboard_helper
