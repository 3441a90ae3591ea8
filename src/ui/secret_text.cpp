#include "ui/secret_text.h"

#include "ui/accessibility.h"
#include "ui/context_menu.h"
#include "ui/secret_clipboard.h"
#include "ui/wipe.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <utility>

namespace ui {

namespace {

// Room kept free at the window's right edge, so that no glyph touches it.
constexpr int rightMargin = 4;

} // namespace

SecretText::SecretText(const QString& value, QWidget* parent) : QLabel(value, parent), value_(value)
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Reached by Tab only: a click or double-click leaves no focus frame.
    setFocusPolicy(Qt::TabFocus);
    // Never the value: a tool tip's copy of it would outlive the window, unwiped.
    setToolTip(howToCopy());
    parent->installEventFilter(this);
}

void SecretText::copy()
{
    copyQuietly();
    showCopiedNotice();
}

void SecretText::copyQuietly()
{
    SecretClipboard::instance().copy(value_);
    setAccessibleDescription(copiedNotice());
    announceNotice(this, copiedNotice());
}

void SecretText::showCopiedNotice() { QToolTip::showText(mapToGlobal(QPoint(0, height())), copiedNotice(), this); }

void SecretText::fitToWindow()
{
    const int room = parentWidget()->width() - x() - rightMargin;
    const QFontMetrics metrics(font());
    const QString shown = metrics.horizontalAdvance(value_) <= room ? value_ : metrics.elidedText(value_, Qt::ElideRight, room);
    const QString before = text();
    if (shown != before) {
        setText(shown);
        // A shortened copy of the value is a buffer of its own: it goes wiped.
        if (before.constData() != value_.constData())
            wipeShared(before);
    }
    adjustSize();
}

void SecretText::wipe()
{
    const QString shown = text();
    setText(QString());
    if (shown.constData() != value_.constData())
        wipeShared(shown);
    wipeShared(value_);
    value_.clear();
}

void SecretText::setValue(const QString& value)
{
    wipe();
    value_ = value;
    fitToWindow();
}

bool SecretText::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitToWindow();
    return QLabel::eventFilter(watched, event);
}

void SecretText::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A tool tip shown now would go at once: every tip hides on the release that ends this click.
    copyQuietly();
    noticeOnRelease_ = true;
    event->accept();
}

void SecretText::mouseReleaseEvent(QMouseEvent* event)
{
    if (!std::exchange(noticeOnRelease_, false))
        return QLabel::mouseReleaseEvent(event);
    showCopiedNotice();
    // Taken here: passed on to the window, the release would hide the new tip there.
    event->accept();
}

void SecretText::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->addAction(copyActionName(), this, &SecretText::copy);
    popUpMenu(menu, *event, this);
    event->accept();
}

void SecretText::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void SecretText::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace ui
