/*
 * Qt runs a start-up hook while the application object is constructed, and the hook filters every
 * object's events from there, so a probe calls nothing here itself.
 */
#include "first_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // Let this paint finish, then report and stop.
            QMetaObject::invokeMethod(this, [] {
                timespec now {};
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
                // _exit does not flush stdio buffers, so without this the line would be lost when
                // stdout is a pipe.
                std::fflush(stdout);
                ::_exit(0);
            }, Qt::QueuedConnection);
        }
        return false;
    }
};

void install() { QCoreApplication::instance()->installEventFilter(new FirstPaint); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
