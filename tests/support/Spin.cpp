#include "support/Spin.h"

#include "support/Bounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace quill::test {

namespace {

// What ended the loop is the answer: a condition that held for a moment
// and no longer holds (a backlog read half-way) was still seen to hold.
bool spinFixed(const std::function<bool()> &done, int ms, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (done())
            return true;
        if (t.elapsed() >= ms)
            return false;
        QCoreApplication::processEvents(flags, 10);
    }
}

} // namespace

bool spinUntil(const std::function<bool()> &done, int ms)
{
    return spinFixed(done, scaledMs(ms));
}

bool spinUntilWithoutTimers(const std::function<bool()> &done, int ms)
{
    // The flag's name says X11; both of Qt's event loops on Linux keep it.
    return spinFixed(done, scaledMs(ms), QEventLoop::X11ExcludeTimers);
}

void spinFor(int ms)
{
    spinFixed([] { return false; }, ms);
}

} // namespace quill::test
