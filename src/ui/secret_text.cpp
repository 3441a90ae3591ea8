#include "ui/secret_text.h"

#include "ui/secret_clipboard.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace ui {

SecretText::SecretText(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextInteractionFlags(Qt::NoTextInteraction);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void SecretText::mouseDoubleClickEvent(QMouseEvent* event)
{
    SecretClipboard::instance().copy(text());
    event->accept();
}

void SecretText::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Копировать"), this, [this] { SecretClipboard::instance().copy(text()); });
    // Not exec(): no modal loop, so the rest of the program stays responsive.
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace ui
