// entry-window-bench DIR [REPEAT]: times a change and a removal of the middle
// entry from its entry window, each on a fresh copy of DIR (the copy, the unlock
// and the opening of the windows are not timed): from pressing «Сохранить» in the
// edit window, or «Удалить» in the removal window, to its notice. The master
// password is read as one line from standard input. Prints the median and minimum
// milliseconds of each, to set beside the companion's edit and remove
// (bench/cli_bench.sh does).

#include "driver/window_driver.h"
#include "window_bench.h"
#include "manager/main_window.h"
#include "ui/event_loop.h"
#include "ui/kit.h"
#include "ui/window.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// One run on a fresh copy: opens the middle entry's window and then `item`'s
// window, and times `button` in it; negative when a window did not open.
double timeOnce(const std::filesystem::path& store, const std::string& password, const QString& item, const char* button)
{
    QTemporaryDir copy;
    for (const char* name : {"Key", "Passwords"})
        std::filesystem::copy_file(store / name, std::filesystem::path(copy.path().toStdString()) / name);
    const vault::Directory directory(copy.path().toStdString());
    manager::openMainWindow(directory);
    ui::Window* main = driver::findWindow(QString::fromUtf8("Менеджер паролей"));
    ui::Window* list = main ? driver::unlockList(main, QString::fromStdString(password)) : nullptr;
    auto* services = list ? list->findChild<QComboBox*>("com") : nullptr;
    if (!services)
        return -1;
    services->setCurrentIndex(services->count() / 2);
    ui::Window* entry = driver::press(list, "Show_I");
    ui::Window* window = driver::chooseFromMenu(entry, item);
    if (!window)
        return -1;
    window->findChild<QLineEdit*>("Master")->setText(QString::fromStdString(password));
    if (auto* login = window->findChild<QLineEdit*>("login"))
        login->setText("changed@example.org");

    QElapsedTimer timer;
    timer.start();
    const bool noticed = driver::press(window, button) != nullptr;
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    for (ui::Window* open : driver::openWindows())
        open->close();
    driver::settle();
    return noticed ? elapsed : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<bench::WindowBenchStart> setup =
        bench::startWindowBench(argc, argv, "entry-window-bench DIR [REPEAT]");
    if (!setup)
        return 2;

    ui::silenceQtMessages();
    ui::Application application("entry-window-bench");
    ui::loop::setFinishedHandler({});
    for (const auto& [name, item, button] : {std::tuple{"edit", "Изменить запись…", "Edit_Save"},
                                             std::tuple{"remove", "Удалить запись…", "Remove"}}) {
        std::vector<double> times;
        for (int i = 0; i < setup->repeat; ++i) {
            const double ms = timeOnce(setup->directory, setup->password, QString::fromUtf8(item), button);
            if (ms < 0) {
                std::printf("%s: a window did not open (wrong password or empty store?)\n", name);
                return 1;
            }
            times.push_back(ms);
        }
        std::sort(times.begin(), times.end());
        std::printf("%s_median_ms=%.1f\n%s_min_ms=%.1f\n", name, times[times.size() / 2], name, times.front());
    }
    return 0;
}
