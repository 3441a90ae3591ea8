#pragma once
// Set-up of the window kit for the whole application.

class QApplication;

namespace ui {

// Installs the style, the default font and the font-family fallbacks, so that
// no desktop theme changes the fixed-pixel layouts.
void initialise(QApplication& application);

// Keeps Qt's own diagnostics (XDG_RUNTIME_DIR, locale, fonts) off the console.
void silenceQtMessages();

} // namespace ui
