#include "ui/event_loop.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <vector>

namespace ui::loop {

namespace {

const char* const applicationWindowProperty = "ui_applicationWindow";

struct State {
    bool drainQueued = false;
    std::vector<std::function<void()>> continuations;
    std::function<void()> finished = [] { QCoreApplication::quit(); };
};

State& state()
{
    static State s;
    return s;
}

// Runs while no application window is open, as a loop would check between events.
void drain()
{
    State& s = state();
    s.drainQueued = false;
    while (openApplicationWindows() == 0) {
        if (s.continuations.empty()) {
            if (s.finished)
                s.finished();
            return;
        }
        auto next = std::move(s.continuations.back());
        s.continuations.pop_back();
        next();
    }
}

// Checked only once the current handler has returned: a handler may close the
// last window and open the next one (the hand-over to the main window does).
void checkSoon()
{
    State& s = state();
    if (s.drainQueued)
        return;
    s.drainQueued = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &drain, Qt::QueuedConnection);
}

} // namespace

void runAfterLastWindow(std::function<void()> after)
{
    state().continuations.push_back(std::move(after));
    if (openApplicationWindows() == 0) // no window will close to trigger it
        checkSoon();
}

void setFinishedHandler(std::function<void()> finished) { state().finished = std::move(finished); }

int openApplicationWindows()
{
    int open = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        open += widget->isVisible() && widget->property(applicationWindowProperty).toBool() ? 1 : 0;
    return open;
}

bool hasPendingContinuations() { return !state().continuations.empty(); }

void markApplicationWindow(QWidget* window) { window->setProperty(applicationWindowProperty, true); }

void applicationWindowClosed() { checkSoon(); }

} // namespace ui::loop
