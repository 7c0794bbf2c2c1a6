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

namespace {

// The state letter in the stat file at `path` ('R' running, 'S' asleep, 'Z'
// a zombie...); 0 when there is no such process or thread.
char kernelState(const QString &path)
{
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "<pid> (<name>) <state> ...": the name may hold spaces and brackets.
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end > 0 && line.size() > end + 2 ? line.at(end + 2) : 0;
}

} // namespace

bool threadSleeps(pid_t tid)
{
    return kernelState(QStringLiteral("/proc/self/task/%1/stat").arg(tid)) == 'S';
}

bool processGone(qint64 pid)
{
    const char state = kernelState(QStringLiteral("/proc/%1/stat").arg(pid));
    return state == 0 || state == 'Z';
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
