#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QTimer>

namespace quill::platform {

void runOnMainThread(int delayMs, std::function<void()> work, QObject *context)
{
    QObject *target = context ? context : QCoreApplication::instance();
    if (!target)
        return;
    // A zero-delay single shot started from another thread would belong to
    // that thread's loop: post the timer's start to the target's thread.
    QMetaObject::invokeMethod(target, [delayMs, work = std::move(work), target]() mutable {
        QTimer::singleShot(delayMs < 0 ? 0 : delayMs, target, std::move(work));
    }, Qt::QueuedConnection);
}

} // namespace quill::platform
