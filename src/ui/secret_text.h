#pragma once
// A login or password shown in clear. It cannot be selected with the mouse (on
// X11 a selection is published to every program at once); it is copied whole by
// a double-click, Ctrl+C, its context menu «Копировать» or its accessible action,
// through SecretClipboard. Too long for its window, it ends in «…»: a wider
// window shows more, and its accessible name holds all of it. Its tool tip says
// how to copy it and never holds the value.

#include <QLabel>

namespace ui {

class SecretText : public QLabel {
    Q_OBJECT
public:
    SecretText(const QString& value, QWidget* parent);

    const QString& value() const { return value_; }
    void copy();
    // Shows as much of the value as fits between its left edge and the window's right edge.
    void fitToWindow();
    // Overwrites every copy of the value this label holds.
    void wipe();
    // Shows `value` in place of the wiped old one.
    void setValue(const QString& value);

    static QString copyActionName() { return QStringLiteral("Копировать"); }
    static QString howToCopy()
    {
        return QStringLiteral("Двойной щелчок, Ctrl+C или правая кнопка мыши: скопировать целиком. Длинное значение видно в более широком окне.");
    }
    static QString copiedNotice() { return QStringLiteral("Скопировано. Буфер обмена будет очищен через 30 секунд."); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void copyQuietly();
    void showCopiedNotice();

    QString value_;
    bool noticeOnRelease_ = false;
};

} // namespace ui
