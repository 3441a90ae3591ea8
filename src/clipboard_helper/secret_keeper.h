#pragma once
// Holds a secret on the clipboard for a while, marked secret for clipboard
// managers, then gives back what the clipboard held before; leaves the
// clipboard alone once someone else has taken it. finished() says when there is
// nothing left to serve.

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QMimeData;

namespace clipboard_helper {

class SecretKeeper : public QObject {
    Q_OBJECT
public:
    // `secret` is kept as given, and wiped: it must share its characters with no one.
    SecretKeeper(QString secret, std::chrono::seconds lifetime);
    ~SecretKeeper() override;
    SecretKeeper(const SecretKeeper&) = delete;
    SecretKeeper& operator=(const SecretKeeper&) = delete;

    // Remembers the clipboard's content and puts the secret in its place; false
    // when the clipboard could not be taken.
    [[nodiscard]] bool put();
    // Gives back the earlier content now, or empties the clipboard when there was none.
    void giveBack();

signals:
    void finished();

private:
    void clipboardChanged();

    QString secret_;
    std::unique_ptr<QMimeData> earlier_; // every format the clipboard held before; null when it held none
    QTimer lifetime_;
    bool holdsSecret_ = false;
};

} // namespace clipboard_helper
