// report-bench DIR [REPEAT]: on the store in DIR (made by "vault-bench fill"), with the
// master password as one line on standard input, times
// - the audit alone (housekeeping::auditEntries, what the companion's audit runs),
// - the window «Проверка паролей» opened on the same entries: to its first
//   progress on screen, and to its finished report,
// - the unlock's read of the store, and the sync copies' finder beside it.
// Prints milliseconds, medians of REPEAT runs (five by default), and the ratios the design asks of them.

#include "files/conflict_copies.h"
#include "housekeeping/audit.h"
#include "manager/health_report_window.h"
#include "ui/event_loop.h"
#include "ui/kit.h"
#include "ui/window.h"
#include "vault/key_file.h"
#include "vault/store.h"
#include "window_bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double median(int runs, const std::function<double()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(run());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char** argv)
{
    const std::optional<bench::WindowBenchStart> setup = bench::startWindowBench(argc, argv, "report-bench DIR [REPEAT]");
    if (!setup)
        return 2;
    const vault::Directory directory(setup->directory);
    const std::optional<vault::VaultKey> key = vault::checkMaster(directory, setup->password).key;
    if (!key) {
        std::fprintf(stderr, "the master password does not open %s\n", argv[1]);
        return 1;
    }
    ui::silenceQtMessages();
    ui::Application application("report-bench");
    ui::loop::setFinishedHandler({});

    double entries = 0;
    const double unlock = median(setup->repeat, [&] {
        QElapsedTimer timer;
        timer.start();
        entries = static_cast<double>(vault::readRecords(directory, *key, true).entries.size());
        return milliseconds(timer);
    });
    const double finder = median(setup->repeat, [&] {
        QElapsedTimer timer;
        timer.start();
        static_cast<void>(vault::findConflictCopies(directory, vault::storeFileName));
        return milliseconds(timer);
    });
    const vault::Entries read = vault::readRecords(directory, *key, true).entries;
    const double audit = median(setup->repeat, [&] {
        QElapsedTimer timer;
        timer.start();
        static_cast<void>(housekeeping::auditEntries(read, nullptr));
        return milliseconds(timer);
    });
    double firstProgress = 0; // the window shown with its progress line
    double firstCount = 0;    // the line's first count of passwords checked
    const double report = median(setup->repeat, [&] {
        QElapsedTimer timer;
        timer.start();
        manager::openHealthReport(directory, read, 40);
        QCoreApplication::processEvents(); // the window drawn, its progress line in it
        const double shown = milliseconds(timer);
        ui::Window* window = qobject_cast<ui::Window*>(QApplication::topLevelWidgets().constLast());
        const QLabel* progress = window->findChild<QLabel*>("Report_Progress");
        const QString start = progress->text();
        double moved = -1;
        while (!progress->text().startsWith(QString::fromUtf8("Записей"))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (moved < 0 && progress->text() != start)
                moved = milliseconds(timer);
        }
        const double finished = milliseconds(timer);
        firstProgress = shown;
        firstCount = moved < 0 ? finished : moved;
        window->close();
        QCoreApplication::processEvents();
        return finished;
    });
    std::printf("entries=%.0f\nunlock_read_ms=%.1f\ncopy_finder_ms=%.2f (%.2f%% of the unlock's read)\n", entries, unlock,
                finder, 100 * finder / unlock);
    std::printf("audit_ms=%.1f\nreport_ms=%.1f (%.2fx the audit)\nreport_progress_shown_ms=%.1f\n"
                "report_first_count_ms=%.1f\n",
                audit, report, report / audit, firstProgress, firstCount);
    return 0;
}
