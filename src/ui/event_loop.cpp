#include "ui/event_loop.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vector>

namespace ui::loop {

namespace {

struct State {
    int openWindows = 0;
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
    while (s.openWindows == 0) {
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

} // namespace

void runAfterLastWindow(std::function<void()> after) { state().continuations.push_back(std::move(after)); }

void setFinishedHandler(std::function<void()> finished) { state().finished = std::move(finished); }

int openApplicationWindows() { return state().openWindows; }

bool hasPendingContinuations() { return !state().continuations.empty(); }

void applicationWindowOpened() { ++state().openWindows; }

void applicationWindowClosed()
{
    State& s = state();
    --s.openWindows;
    // Checked only once the handler that closed the window has returned: a handler
    // may close the last window and open the next one (the hand-over does).
    if (s.openWindows == 0 && !s.drainQueued) {
        s.drainQueued = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), &drain, Qt::QueuedConnection);
    }
}

} // namespace ui::loop
