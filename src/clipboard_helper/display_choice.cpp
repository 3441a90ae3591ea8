#include "clipboard_helper/display_choice.h"

#include <QtGlobal>

namespace clipboard_helper {

QByteArray sessionPlatform()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QByteArrayLiteral("wayland");
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return QByteArrayLiteral("xcb");
    return {};
}

} // namespace clipboard_helper
