#pragma once
// The Qt platform the helper serves the clipboard on: the session's own display,
// whatever QT_QPA_PLATFORM says (test environments set offscreen, which has no
// clipboard shared with other programs).

#include <QByteArray>

namespace clipboard_helper {

// "wayland" when WAYLAND_DISPLAY is set, then "xcb" when DISPLAY is set (Qt tries
// them in turn: a Wayland session without Qt's Wayland plug-in still has X11);
// empty when neither is.
[[nodiscard]] QByteArray sessionPlatform();

} // namespace clipboard_helper
