/*
 * Replaces a window's _NET_WM_NAME property with an empty UTF8_STRING, over the xcb connection Qt
 * already holds.
 */
#include "ui/x11_title.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ui {

void clearX11Title(QWidget* window)
{
    // Null when Qt runs on another platform, such as Wayland.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    auto intern = [connection](const char* name) {
        // The caller owns the reply and must free it; a failed request gives null, which becomes
        // XCB_ATOM_NONE.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    };
    const xcb_atom_t property = intern("_NET_WM_NAME");
    const xcb_atom_t type = intern("UTF8_STRING");
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE)
        return;
    // Zero elements in replace mode leave the property present but empty.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), property,
                        type, 8, 0, nullptr);
    // xcb buffers requests, so without a flush the change could wait unsent.
    xcb_flush(connection);
}

} // namespace ui
