#pragma once
// Overwriting secrets that Qt holds in implicitly shared strings.

#include <QByteArray>
#include <QString>

namespace ui {

// Overwrites the characters of `text` where they are stored, and so in every
// QString sharing that buffer (a widget's own copy included). Literal texts,
// which live in read-only memory and hold no secret, are left alone.
void wipeShared(QString text);
void wipeShared(QByteArray bytes);

// A copy of `text` in a buffer of its own, shared with no widget.
[[nodiscard]] QString unsharedCopy(const QString& text);

} // namespace ui
