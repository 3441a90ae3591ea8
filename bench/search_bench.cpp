// search-bench DIR [REPEAT]: the search window over DIR's store. It types
// "service-50000" into the field key by key and takes it back key by key,
// REPEAT times, and prints for those keystrokes the matching alone (the search
// of the text typed so far, over the entries the unlock read) and the window's
// whole handling of a key, from the key event to its rows and count painted:
// median and maximum in milliseconds. The master password is read as one line
// from standard input.

#include "driver/window_driver.h"
#include "manager/main_window.h"
#include "search/entry_search.h"
#include "ui/event_loop.h"
#include "ui/kit.h"
#include "ui/window.h"
#include "vault/key_file.h"
#include "vault/store.h"
#include "window_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

void print(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%s: median %.2f ms, max %.2f ms over %zu keystrokes\n", what, times[times.size() / 2], times.back(),
                times.size());
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<bench::WindowBenchStart> setup = bench::startWindowBench(argc, argv, "search-bench DIR [REPEAT]");
    if (!setup)
        return 2;
    ui::silenceQtMessages();
    ui::Application application("search-bench");
    ui::loop::setFinishedHandler({});
    const vault::Directory directory(setup->directory);
    const QString word = QStringLiteral("service-50000");

    const vault::MasterCheck check = vault::checkMaster(directory, setup->password);
    if (!check.key) {
        std::printf("wrong master password or no key file\n");
        return 1;
    }
    const vault::StoreRead read = vault::readRecords(directory, *check.key, true);
    const search::EntrySearch search(read.entries);
    std::vector<double> matching;
    for (int i = 0; i < setup->repeat; ++i)
        for (qsizetype typed = 1; typed <= 2 * word.size(); ++typed) {
            const QByteArray text = word.left(typed <= word.size() ? typed : 2 * word.size() - typed).toUtf8();
            QElapsedTimer timer;
            timer.start();
            [[maybe_unused]] const std::vector<std::size_t> found = search.find(text.toStdString());
            matching.push_back(milliseconds(timer));
        }
    std::printf("entries: %zu\n", search.size());
    print("matching", matching);

    manager::openMainWindow(directory);
    ui::Window* main = driver::findWindow(QString::fromUtf8("Менеджер паролей"));
    ui::Window* list = main ? driver::unlockList(main, QString::fromStdString(setup->password)) : nullptr;
    ui::Window* window = list ? driver::chooseFromMenu(list, QString::fromUtf8("Найти запись…")) : nullptr;
    auto* field = window ? window->findChild<QLineEdit*>("Search") : nullptr;
    if (!field) {
        std::printf("the search window did not open\n");
        return 1;
    }
    window->repaint();
    std::vector<double> keystrokes;
    for (int i = 0; i < setup->repeat; ++i) {
        const auto strike = [&](QKeyEvent key) {
            QElapsedTimer timer;
            timer.start();
            QCoreApplication::sendEvent(field, &key);
            window->repaint();
            keystrokes.push_back(milliseconds(timer));
        };
        for (const QChar c : word)
            strike(QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
        for (qsizetype left = word.size(); left > 0; --left)
            strike(QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier));
    }
    print("keystroke in the window", keystrokes);
    for (ui::Window* open : driver::openWindows())
        open->close();
    driver::settle();
    return 0;
}
