#pragma once
// Set-up of the window kit for the whole application.

#include <QApplication>

#include <string>

namespace ui {

// Registers the program's own fonts and installs the style, palette, default
// font and font-family fallbacks, so that no desktop theme or missing font
// changes the fixed-pixel layouts.
void initialise(QApplication& application);

// Keeps Qt's own diagnostics (XDG_RUNTIME_DIR, locale, fonts) off the console.
void silenceQtMessages();

// The application object of a program built on the kit: Qt reads no options
// from the real command line (such as -style), and the kit is set up.
class Application {
public:
    explicit Application(const char* name);
    int exec() { return application_.exec(); }

private:
    std::string name_;
    int argc_ = 1;
    char* argv_[2];
    QApplication application_;
};

} // namespace ui
