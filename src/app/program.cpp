#include "app/program.h"

#include "app/gate.h"
#include "ui/kit.h"

#include <filesystem>

namespace app {

int Run_Program()
{
    ui::silenceQtMessages();
    ui::Application application("password-manager");

    std::error_code error;
    std::filesystem::path directory = std::filesystem::current_path(error);
    if (error)
        directory = ".";
    Start_Up(directory);
    application.exec();
    return 0;
}

} // namespace app
