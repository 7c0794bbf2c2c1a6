#include "platform/ProgramEnd.h"

#include "platform/CrashHandler.h"
#include "platform/DisplayServer.h"
#include "platform/SignalSafeLine.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quill::platform {

namespace {

char g_program[64] = "program";
// The system log's socket, connected at the start: the line goes there too,
// for a program's standard error may be a pipe that nobody reads any more
// (a program started detached keeps the one of whoever started it).
int g_systemLog = -1;
char g_reason[256] = "exit() was called";
bool g_reasonGiven = false;
std::atomic<bool> g_said{false};

// The last work, and the pipe through which an end that comes elsewhere
// (an ending signal, the X server lost on another thread) hands itself to
// the main thread that does it.
std::function<void()> g_lastWork;
bool g_lastWorkDone = false;
int g_lastWorkPipe[2] = {-1, -1};
std::atomic<bool> g_lastWorkSet{false}; // what a signal handler may read of it
pthread_t g_mainThread;

// The end under way, taken by whichever comes first: an ending signal's
// number, or kEndAtOnce with its status. Lock-free, so a signal handler may
// take it.
constexpr int kEndAtOnce = -1;
std::atomic<int> g_ending{0};
std::atomic<int> g_endStatus{1};
static_assert(std::atomic<int>::is_always_lock_free);

const struct
{
    int number;
    const char *name;
} kEndingSignals[] = {
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"},   {SIGHUP, "SIGHUP"},
    {SIGQUIT, "SIGQUIT"}, {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
};

using Line = SignalSafeLine;

// A line on standard error and, as a warning of the user's facility, in the
// system log, led by the program's name.
void sayLine(const char *lead, const char *what, const char *detail1 = nullptr, const char *detail2 = nullptr)
{
    Line line;
    (line << g_program << lead << what << detail1 << detail2).write();
    Line entry;
    entry << "<12>" << g_program << "[" << static_cast<long long>(::getpid()) << "]" << lead << what << detail1
          << detail2;
    entry.send(g_systemLog);
}

void say(const char *what, const char *detail1 = nullptr, const char *detail2 = nullptr)
{
    sayLine(": ends: ", what, detail1, detail2);
}

void sayEnding(const char *why)
{
    if (!g_said.exchange(true))
        say(why);
}

// The name the kernel keeps for process `pid` (/proc/<pid>/comm), read with
// plain calls; empty when it cannot be read.
void commandOf(long long pid, char *name, size_t size)
{
    name[0] = '\0';
    Line path;
    path << "/proc/" << pid << "/comm";
    const int fd = ::open(path.text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const ssize_t n = ::read(fd, name, size - 1);
    ::close(fd);
    if (n <= 0)
        return;
    name[n] = '\0';
    if (name[n - 1] == '\n')
        name[n - 1] = '\0';
}

// The default action ends the program as this signal always did: at once,
// or, raised inside its own handler, as the handler returns.
void endAs(int signal)
{
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Ends the process with the status of the end at once, its line said first;
// neither exit handlers nor the destructors of static objects run (they
// would use what is gone: an X connection closed again calls the handler
// that ends the program, inside the end). Output buffered for standard
// output is written first, where that is safe (not in a signal handler).
[[noreturn]] void endAtOnceNow(bool flush)
{
    sayEnding(g_reason);
    if (flush)
        std::fflush(nullptr);
    ::_exit(g_endStatus.load());
}

// The end under way asks the main thread for the last work, which has
// kLastWorkSeconds to be done.
void handToMainThread()
{
    const char byte = 1;
    ssize_t ignored = ::write(g_lastWorkPipe[1], &byte, 1);
    (void)ignored;
    ::alarm(kLastWorkSeconds);
}

// The last work's time ran out (in the alarm's handler): the program ends
// as the end under way would have, and says that the work was not done.
void endWithoutLastWork()
{
    Line seconds;
    seconds << static_cast<long long>(kLastWorkSeconds) << " s; it ends without it";
    sayLine(": ", "its last work was not done within ", seconds.text());
    const int ending = g_ending.load();
    if (ending == kEndAtOnce)
        endAtOnceNow(false);
    endAs(ending);
}

void onEndingSignal(int signal, siginfo_t *info, void *)
{
    // An end already under way waits for its last work: a session's end
    // sends SIGHUP right after SIGTERM. Only the work's time running out
    // ends the program then, as its first end would have.
    if (signal == SIGALRM && g_ending.load() != 0) {
        endWithoutLastWork();
        return;
    }
    const char *name = "a signal";
    for (const auto &s : kEndingSignals) {
        if (s.number == signal)
            name = s.name;
    }
    if (!g_said.exchange(true)) {
        Line from;
        // A code above zero: the kernel sent it (SIGHUP when a terminal
        // hangs up). A process's own: raised by itself, as GLib's bus
        // connections do when the session bus closes.
        if (!info || info->si_code > 0) {
            from << " from the kernel";
        } else if (info->si_pid == ::getpid()) {
            from << " from itself";
        } else {
            char command[32];
            commandOf(info->si_pid, command, sizeof command);
            from << " from process " << static_cast<long long>(info->si_pid);
            if (command[0])
                from << " (" << command << ")";
        }
        say(name, from.text(), nullptr);
    }
    if (g_lastWorkSet.load()) {
        int none = 0;
        if (g_ending.compare_exchange_strong(none, signal))
            handToMainThread();
        return;
    }
    endAs(signal);
}

// On the main thread, as an end that came elsewhere asks: the last work,
// then the end it would have made.
void endAfterLastWork()
{
    char byte;
    ssize_t ignored = ::read(g_lastWorkPipe[0], &byte, 1);
    (void)ignored;
    runLastWork();
    const int ending = g_ending.load();
    if (ending == kEndAtOnce)
        endAtOnceNow(true);
    endAs(ending);
}

void onExit()
{
    sayEnding(g_reason);
}

} // namespace

void installEndingLog(const char *program)
{
    std::snprintf(g_program, sizeof g_program, "%s", program);
    g_mainThread = ::pthread_self();
    g_systemLog = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, "/dev/log", sizeof address.sun_path - 1);
    if (g_systemLog >= 0 && ::connect(g_systemLog, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(g_systemLog);
        g_systemLog = -1;
    }
    installCrashHandler(program, g_systemLog);
    endWhenTheDisplayServerGoes();
    // A standard error whose reader has left (a session's log, the pipe of
    // whoever started the first program) must not end the program at its
    // next log line: such a write fails instead, and the program goes on.
    std::signal(SIGPIPE, SIG_IGN);
    for (const auto &s : kEndingSignals) {
        struct sigaction before {};
        if (::sigaction(s.number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_sigaction = onEndingSignal;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(s.number, &action, nullptr);
    }
    std::atexit(onExit);
}

void setEndingReason(const char *why, bool keepGiven)
{
    if (keepGiven && g_reasonGiven)
        return;
    g_reasonGiven = true;
    std::snprintf(g_reason, sizeof g_reason, "%s", why);
}

int endWith(int status, const char *why)
{
    setEndingReason(why);
    return status;
}

void logEnding(const char *why)
{
    sayEnding(why);
}

void setLastWork(std::function<void()> work)
{
    if (work && g_lastWorkPipe[0] < 0) {
        if (::pipe2(g_lastWorkPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            g_lastWorkPipe[0] = g_lastWorkPipe[1] = -1;
            return;
        }
        // Kept for the program's life: a signal may come at any time.
        auto *notifier = new QSocketNotifier(g_lastWorkPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier, &QSocketNotifier::activated, endAfterLastWork);
    }
    g_lastWorkSet = false;
    g_lastWork = std::move(work);
    g_lastWorkSet = g_lastWork && g_lastWorkPipe[1] >= 0;
}

void endAtOnce(int status, const char *why)
{
    int none = 0;
    const bool first = g_ending.compare_exchange_strong(none, kEndAtOnce);
    if (first) {
        setEndingReason(why);
        g_endStatus = status;
    }
    if (::pthread_equal(::pthread_self(), g_mainThread)) {
        // Nothing more when the last work itself met the end: it was cut
        // short, and the program ends all the same. A last work that waits
        // for a thread stopped in this end is given up in time.
        ::alarm(kLastWorkSeconds);
        runLastWork();
        endAtOnceNow(true);
    }
    if (first) {
        if (!g_lastWorkSet.load())
            endAtOnceNow(true);
        handToMainThread();
    }
    // The end under way ends the process; this thread goes no further.
    for (;;)
        ::pause();
}

void askMainThreadToEndAtOnce(int status, const char *why)
{
    if (::pthread_equal(::pthread_self(), g_mainThread) || !g_lastWorkSet.load())
        endAtOnce(status, why);
    int none = 0;
    if (g_ending.compare_exchange_strong(none, kEndAtOnce)) {
        setEndingReason(why);
        g_endStatus = status;
        handToMainThread();
    }
}

void runLastWork()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || g_lastWorkDone || !g_lastWork)
        return;
    g_lastWorkDone = true;
    g_lastWork();
}

} // namespace quill::platform
