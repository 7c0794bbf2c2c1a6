#include "platform/CrashHandler.h"

#include "support/SmallFilesystem.h"
#include "support/SystemLogSocket.h"
#include "support/ThreadState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

TEST(CrashHandlerDeathTest, LogsTheCrashAndTheStackThenEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        int signal;
        const char *lines;
    } crashes[] = {
        {SIGSEGV, "QuillmereTest, CRASH: Segmentation fault\nQuillmereTest, Stack Trace: "},
        {SIGBUS, "QuillmereTest, CRASH: Bus error\nQuillmereTest, Stack Trace: "},
        {SIGILL, "QuillmereTest, CRASH: Illegal instruction\nQuillmereTest, Stack Trace: "},
        {SIGFPE, "QuillmereTest, CRASH: Floating point exception\nQuillmereTest, Stack Trace: "},
        {SIGABRT, "QuillmereTest, CRASH: Aborted\nQuillmereTest, Stack Trace: "},
    };
    for (const auto &crash : crashes) {
        SCOPED_TRACE(crash.signal);
        EXPECT_EXIT(
            {
                quill::platform::installCrashHandler("QuillmereTest");
                std::raise(crash.signal);
            },
            testing::KilledBySignal(crash.signal), crash.lines);
    }
    EXPECT_DEATH(
        {
            quill::platform::installCrashHandler("QuillmereTest");
            // An exception that leaves a thread's function ends the program.
            std::thread([] { throw std::runtime_error("bad state"); }).join();
        },
        "QuillmereTest, CRASH: bad state");
}

// A program started detached keeps the standard error of whoever started
// it, which may be a pipe that is full and read by nobody: the crash lines
// then never get out, and the program must end all the same (so that it can
// be started again), here by the alarm the handler set before writing.
TEST(CrashHandlerDeathTest, ACrashWhoseLinesCannotBeWrittenStillEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int unread[2];
            if (::pipe(unread) != 0 || ::dup2(unread[1], STDERR_FILENO) < 0)
                std::_Exit(3);
            ::fcntl(STDERR_FILENO, F_SETFL, O_NONBLOCK);
            const char block[4096] = {};
            while (::write(STDERR_FILENO, block, sizeof block) > 0) {
            }
            ::fcntl(STDERR_FILENO, F_SETFL, 0);
            quill::platform::installCrashHandler("QuillmereTest");
            std::raise(SIGSEGV);
        },
        testing::KilledBySignal(SIGALRM), "");
}

namespace {

// A datagram socket connected to /dev/log that never waits for room there.
int connectedSystemLog()
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, "/dev/log", sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// A crash that comes while the program is inside the C library's syslog(),
// which holds its lock while it waits for room in a system log nobody reads
// (a stopped journal): the handler takes no such lock again, so both lines
// come out and the signal ends the program, as it does anywhere else. Its
// own line for the system log is dropped rather than waited for.
TEST(CrashHandlerDeathTest, ACrashInsideTheSystemLogStillSaysItAllAndEnds)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    quill::test::SystemLogSocket unread;
    if (!unread.listening())
        GTEST_SKIP() << qPrintable(unread.error());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int log = connectedSystemLog();
            if (log < 0)
                std::_Exit(3);
            while (::send(log, "x", 1, MSG_DONTWAIT) == 1) {
            }
            quill::platform::installCrashHandler("QuillmereTest", log);
            std::atomic<pid_t> logging{0};
            const pthread_t self = ::pthread_self();
            std::thread([&logging, self] {
                if (quill::test::comesToSleep(logging))
                    ::pthread_kill(self, SIGSEGV);
            }).detach();
            logging = quill::test::currentThreadId();
            syslog(LOG_WARNING, "a line the system log has no room for");
            std::_Exit(4);
        },
        testing::KilledBySignal(SIGSEGV), "QuillmereTest, CRASH: Segmentation fault\nQuillmereTest, Stack Trace: ");
}
