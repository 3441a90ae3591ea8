#include "ui/context_menu.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>

namespace ui {

namespace {

// Where a menu opened from the keyboard goes: under a widget, or near the top-left of a window.
QPoint keyboardPlace(const QWidget* widget)
{
    return widget->mapToGlobal(widget->isWindow() ? QPoint(20, 20) : QPoint(0, widget->height()));
}

// Opens the standard menu of a field with `items` added.
class FieldMenu : public QObject {
public:
    FieldMenu(QLineEdit* field, MenuItems items) : QObject(field), field_(field), items_(std::move(items)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != field_ || event->type() != QEvent::ContextMenu)
            return QObject::eventFilter(watched, event);
        QMenu* menu = field_->createStandardContextMenu();
        menu->addSeparator();
        items_(*menu);
        popUpMenu(menu, *static_cast<QContextMenuEvent*>(event), field_);
        event->accept();
        return true;
    }

private:
    QLineEdit* field_;
    MenuItems items_;
};

} // namespace

void popUpMenu(QMenu* menu, const QContextMenuEvent& event, QWidget* widget)
{
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool byKey = event.reason() == QContextMenuEvent::Keyboard;
    if (byKey) {
        const QList<QAction*> actions = menu->actions();
        const auto first = std::find_if(actions.cbegin(), actions.cend(),
                                        [](const QAction* action) { return action->isEnabled() && !action->isSeparator(); });
        if (first != actions.cend())
            menu->setActiveAction(*first);
    }
    // Not exec(): no modal loop, so the rest of the program stays responsive.
    menu->popup(byKey ? keyboardPlace(widget) : event.globalPos());
}

bool isContextMenuKey(const QKeyEvent& event)
{
    return event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier;
}

void requestContextMenu(QWidget* window)
{
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0), target->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(target, &request);
}

void extendFieldMenu(QLineEdit* field, MenuItems items)
{
    field->installEventFilter(new FieldMenu(field, std::move(items)));
}

} // namespace ui
