#pragma once
// Context menus as the desktop asks for them: the right mouse button, the Menu
// key and Shift+F10 (which Qt on X11 does not map: every kit window turns it into
// a context-menu request itself). Opened from the keyboard, a menu has its first
// item active, so that a screen reader speaks it at once. Never modal.

#include <QContextMenuEvent>
#include <QKeyEvent>

#include <functional>

class QLineEdit;
class QMenu;
class QWidget;

namespace ui {

// Fills a menu afresh each time it opens.
using MenuItems = std::function<void(QMenu& menu)>;

// Shows `menu`, deleted when it closes, for `event` on `widget`: at the pointer, or,
// from the keyboard, under the widget (inside it, for a window) with its first
// enabled item active.
void popUpMenu(QMenu* menu, const QContextMenuEvent& event, QWidget* widget);

// Whether `event` is Shift+F10, the desktop's second context-menu key.
[[nodiscard]] bool isContextMenuKey(const QKeyEvent& event);

// Asks the focus widget of `window` (or the window itself) for its context menu,
// as the Menu key does; the request passes on to its parents until one opens a menu.
void requestContextMenu(QWidget* window);

// Adds `items`, after a separator, to the standard context menu of `field`.
void extendFieldMenu(QLineEdit* field, MenuItems items);

} // namespace ui
