#include "agent/devicelink/DevicePause.h"

#include "agent/devicelink/DataAction.h"

#include <QThread>

#include <atomic>

namespace quill::devicelink {

namespace {

std::atomic<Sleeper *> g_sleeper{nullptr};

// Every pause goes through here: the worker sleeps without its hold, so
// the window never waits for a pause.
class OutsideWorkerHold final : public Sleeper
{
public:
    void sleepUs(unsigned long microseconds) override
    {
        static Sleeper real;
        Sleeper *installed = g_sleeper.load();
        WorkerWait wait;
        (installed ? *installed : real).sleepUs(microseconds);
    }
};

} // namespace

void Sleeper::sleepUs(unsigned long microseconds)
{
    QThread::usleep(microseconds);
}

Sleeper &sleeper()
{
    static OutsideWorkerHold door;
    return door;
}

void setSleeper(Sleeper *s)
{
    g_sleeper.store(s);
}

} // namespace quill::devicelink
