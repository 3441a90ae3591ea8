/*
 * Builds a semicolon-separated platform list from the environment: a variable set to an empty
 * string counts as unset, and both together give "wayland;xcb".
 */
#include "clipboard_helper/display_choice.h"

#include <QByteArrayList>
#include <QtGlobal>

namespace clipboard_helper {

QByteArray sessionPlatform()
{
    QByteArrayList platforms;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        platforms << QByteArrayLiteral("wayland");
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        platforms << QByteArrayLiteral("xcb");
    return platforms.join(';');
}

} // namespace clipboard_helper
