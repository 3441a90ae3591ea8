#pragma once
// A login or password shown in clear. It cannot be selected with the mouse (on
// X11 a selection is published to every program at once); it is copied whole by
// a double-click or its context menu «Копировать», through SecretClipboard.

#include <QLabel>

namespace ui {

class SecretText : public QLabel {
    Q_OBJECT
public:
    SecretText(const QString& text, QWidget* parent);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace ui
