#pragma once
// A long step (reading large files) run on a thread of its own, so that the
// windows keep drawing and answering meanwhile, under the busy cursor. Its result
// is handed back on the window thread. The job belongs to an object, a window:
// destroyed with it, it waits for the step to end and hands back nothing.

#include "ui/busy_cursor.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

namespace ui {

// How many jobs have started and not yet handed back or ended: a driver of the
// windows waits for them, as a user waits for the busy cursor to go.
[[nodiscard]] int runningBackgroundJobs();

namespace detail {
void countBackgroundJob(int change);
} // namespace detail

template <class Result>
class BackgroundJob : public QObject {
public:
    // Starts `work` at once; `then` gets its result unless `owner` is gone by then.
    static void start(QObject* owner, std::function<Result()> work, std::function<void(Result&)> then)
    {
        new BackgroundJob(owner, std::move(work), std::move(then));
    }
    ~BackgroundJob() override
    {
        if (worker_.joinable())
            worker_.join();
        detail::countBackgroundJob(-1);
    }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

private:
    BackgroundJob(QObject* owner, std::function<Result()> work, std::function<void(Result&)> then)
        : QObject(owner), then_(std::move(then)), busy_(counted()), worker_([this, work = std::move(work)] {
              result_ = work();
              // Posted to this object, on the window thread: dropped if it is destroyed first.
              QMetaObject::invokeMethod(this, [this] { handBack(); }, Qt::QueuedConnection);
          })
    {
    }

    static std::unique_ptr<BusyCursor> counted()
    {
        detail::countBackgroundJob(+1);
        return std::make_unique<BusyCursor>();
    }

    void handBack()
    {
        worker_.join();
        busy_.reset();
        then_(result_);
        deleteLater();
    }

    std::function<void(Result&)> then_;
    std::unique_ptr<BusyCursor> busy_;
    Result result_{};
    std::jthread worker_; // last: it starts once everything it uses is there, and is joined first
};

} // namespace ui
