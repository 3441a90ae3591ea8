#pragma once
// The Qt platform the helper serves the clipboard on: the session's own display,
// whatever QT_QPA_PLATFORM says (test environments set offscreen, which has no
// clipboard shared with other programs).

#include <QByteArray>

namespace clipboard_helper {

// "wayland" when WAYLAND_DISPLAY is set, else "xcb" when DISPLAY is set, else empty.
[[nodiscard]] QByteArray sessionPlatform();

} // namespace clipboard_helper
