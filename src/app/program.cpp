#include "app/program.h"

#include "app/gate.h"
#include "ui/kit.h"

#include <QApplication>

#include <filesystem>

namespace app {

int Run_Program()
{
    ui::silenceQtMessages();
    // Qt would otherwise read options such as -style from the command line.
    int argc = 1;
    char name[] = "password-manager";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    ui::initialise(application);

    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    if (error)
        directory = ".";
    Start_Up(directory);
    application.exec();
    return 0;
}

} // namespace app
