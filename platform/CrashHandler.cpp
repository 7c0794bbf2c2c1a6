#include "platform/CrashHandler.h"

#include "platform/SignalSafeLine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <exception>
#include <execinfo.h>
#include <unistd.h>

namespace quill::platform {

namespace {

char g_program[64] = "program";
int g_systemLog = -1;

// The signals' names of our own: strsignal() may translate, which takes
// the locale's lock and may allocate.
const struct
{
    int number;
    const char *name;
} kCrashSignals[] = {
    {SIGSEGV, "Segmentation fault"},
    {SIGBUS, "Bus error"},
    {SIGILL, "Illegal instruction"},
    {SIGFPE, "Floating point exception"},
    {SIGABRT, "Aborted"},
};

// A crash may come while the program holds a lock that the lines take (the
// allocator's, the system log's), or with a full pipe nobody reads as its
// standard error: should the lines hang, the alarm's default action ends the
// program all the same, so a program that crashed always ends and can be
// started again.
constexpr unsigned kCrashLinesSeconds = 5;

void endEvenIfTheLinesHang()
{
    std::signal(SIGALRM, SIG_DFL);
    ::alarm(kCrashLinesSeconds);
}

// A critical line of the user's facility, sent on the socket connected at
// the start: syslog() takes a lock the crash may have interrupted.
void toSystemLog(SignalSafeLine &line)
{
    SignalSafeLine entry;
    entry << "<10>" << g_program << "[" << static_cast<long long>(::getpid()) << "]: " << line.text();
    entry.send(g_systemLog);
}

// Both lines go to standard error with plain writes, which are safe in a
// signal handler, and to the system log.
void logCrash(const char *what)
{
    SignalSafeLine crash;
    crash << g_program << ", CRASH: " << what;
    crash.write();
    toSystemLog(crash);
    SignalSafeLine trace;
    trace << g_program << ", Stack Trace: ";
    trace.writeUnended();
    void *frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    trace << static_cast<long long>(count) << " frames on standard error";
    toSystemLog(trace);
}

void onTerminate()
{
    const char *what = "uncaught exception";
    std::string text;
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            text = e.what();
            what = text.c_str();
        } catch (...) {
        }
    }
    endEvenIfTheLinesHang();
    logCrash(what);
    std::signal(SIGABRT, SIG_DFL); // logged once is enough
    std::abort();
}

void onSignal(int signal)
{
    endEvenIfTheLinesHang();
    const char *name = "a fatal signal";
    for (const auto &s : kCrashSignals) {
        if (s.number == signal)
            name = s.name;
    }
    logCrash(name);
    // Let the default action end the process (and write a core when enabled).
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void installCrashHandler(const char *programName, int systemLog)
{
    std::snprintf(g_program, sizeof g_program, "%s", programName);
    g_systemLog = systemLog;
    // The first backtrace loads the unwinder, which allocates: done now, not
    // in a handler that may have interrupted the allocator.
    void *frame[1];
    backtrace(frame, 1);
    std::set_terminate(onTerminate);
    for (const auto &s : kCrashSignals)
        std::signal(s.number, onSignal);
}

} // namespace quill::platform
