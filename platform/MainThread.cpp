/*
 * Delivers delayed work through one of two routes: the manual queue while one is installed,
 * otherwise a Qt timer in the thread of the target object.
 */
#include "platform/MainThread.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QTimer>

namespace quill::platform {

namespace {
ManualMainQueue *g_manual = nullptr;
}

void ManualMainQueue::add(int64_t dueMs, std::function<void()> work)
{
    m_work.emplace(dueMs, std::move(work));
}

int ManualMainQueue::runDue(int64_t nowMs)
{
    int ran = 0;
    while (!m_work.empty() && m_work.begin()->first <= nowMs) {
        // Taken out of the map before it runs, because the work may add entries itself. With work
        // due at 10 and 30, runDue(20) runs the first, and also anything it adds for 20 or
        // earlier.
        std::function<void()> work = std::move(m_work.begin()->second);
        m_work.erase(m_work.begin());
        work();
        ++ran;
    }
    return ran;
}

void setManualMainQueue(ManualMainQueue *queue)
{
    g_manual = queue;
}

void runOnMainThread(int delayMs, std::function<void()> work, QObject *context)
{
    if (g_manual) {
        g_manual->add(clock().monotonicMs() + (delayMs < 0 ? 0 : delayMs), std::move(work));
        return;
    }
    QObject *target = context ? context : QCoreApplication::instance();
    // Without a context or an application object the work is dropped silently.
    if (!target)
        return;
    // A zero-delay single shot started from another thread would belong to
    // that thread's loop: post the timer's start to the target's thread.
    QMetaObject::invokeMethod(target, [delayMs, work = std::move(work), target]() mutable {
        QTimer::singleShot(delayMs < 0 ? 0 : delayMs, target, std::move(work));
    }, Qt::QueuedConnection);
}

} // namespace quill::platform
