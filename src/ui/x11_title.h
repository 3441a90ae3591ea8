#pragma once
// The one call the kit makes to X11 directly.

class QWidget;

namespace ui {

// On X11, Qt gives a window with an empty title the application's name as its
// _NET_WM_NAME, which window managers prefer; this sets it to the empty text
// again. Does nothing on other platforms.
void clearX11Title(QWidget* window);

} // namespace ui
