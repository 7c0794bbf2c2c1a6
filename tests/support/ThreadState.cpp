#include "support/ThreadState.h"

#include "support/Bounds.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace quill::test {

pid_t currentThreadId()
{
    return pid_t(::syscall(SYS_gettid));
}

bool threadSleeps(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "<tid> (<name>) <state> ...": the name may hold spaces and brackets.
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) == "S";
}

bool comesToSleep(const std::atomic<pid_t> &tid, const std::function<bool()> &ready)
{
    QElapsedTimer waited;
    waited.start();
    while (tid.load() == 0 || (ready && !ready()) || !threadSleeps(tid.load())) {
        if (waited.elapsed() > atOnceOrNeverMs())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace quill::test
