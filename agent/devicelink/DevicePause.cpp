#include "agent/devicelink/DevicePause.h"

#include <QThread>

#include <atomic>

namespace quill::devicelink {

namespace {
std::atomic<Sleeper *> g_sleeper{nullptr};
}

void Sleeper::sleepUs(unsigned long microseconds)
{
    QThread::usleep(microseconds);
}

Sleeper &sleeper()
{
    static Sleeper real;
    Sleeper *s = g_sleeper.load();
    return s ? *s : real;
}

void setSleeper(Sleeper *s)
{
    g_sleeper.store(s);
}

} // namespace quill::devicelink
