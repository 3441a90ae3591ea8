// list-bench DIR [REPEAT]: opens the main window on DIR offscreen, unlocks with
// the master password read from standard input, and times the press of
// "Открыть список" in the unlock dialog until the list window has been painted.
// Prints entries=N and the median and minimum milliseconds.

#include "driver/window_driver.h"
#include "window_bench.h"
#include "manager/main_window.h"
#include "ui/event_loop.h"
#include "ui/kit.h"
#include "ui/window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString listTitle = QString::fromUtf8("Сохраненные пароли");

// Records when the list window's canvas is first painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(object);
            painted = painted || (widget && widget->window()->windowTitle() == listTitle);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const std::optional<bench::WindowBenchStart> setup = bench::startWindowBench(argc, argv, "list-bench DIR [REPEAT]");
    if (!setup)
        return 2;
    const vault::Directory directory(setup->directory);

    ui::Application application("list-bench");
    ui::loop::setFinishedHandler({});
    PaintWatch watch;
    qApp->installEventFilter(&watch);

    manager::openMainWindow(directory);
    ui::Window* main = driver::findWindow(QString::fromUtf8("Менеджер паролей"));
    std::vector<double> times;
    int entries = 0;
    for (int i = 0; i < setup->repeat; ++i) {
        ui::Window* unlock = driver::press(main, "Sh_Pass");
        if (!unlock) {
            std::printf("store empty or missing\n");
            return 1;
        }
        unlock->findChild<QLineEdit*>("Show_pass_in")->setText(QString::fromStdString(setup->password));
        QCoreApplication::processEvents();

        watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        unlock->findChild<QAbstractButton*>("Show")->click();
        ui::Window* list = driver::findWindow(listTitle);
        if (!list) {
            std::printf("unlock failed\n");
            return 1;
        }
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        entries = list->findChild<QComboBox*>("com")->count();
        list->close();
        driver::settle();
    }
    std::sort(times.begin(), times.end());
    std::printf("entries=%d\nmedian_ms=%.1f\nmin_ms=%.1f\n", entries, times[times.size() / 2], times.front());
    return 0;
}
