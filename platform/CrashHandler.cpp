#include "platform/CrashHandler.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <exception>
#include <execinfo.h>
#include <syslog.h>
#include <unistd.h>

namespace quill::platform {

namespace {

char g_program[64] = "program";

void writeText(const char *text)
{
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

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

// Both lines go to standard error with plain writes, which are safe in a
// signal handler; syslog gets them too, as a best effort.
void logCrash(const char *what)
{
    char line[512];
    std::snprintf(line, sizeof line, "%s, CRASH: %s\n", g_program, what);
    writeText(line);
    syslog(LOG_CRIT, "%s", line);
    std::snprintf(line, sizeof line, "%s, Stack Trace: ", g_program);
    writeText(line);
    void *frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    syslog(LOG_CRIT, "%s, Stack Trace: %d frames on standard error", g_program, count);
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
    logCrash(strsignal(signal));
    // Let the default action end the process (and write a core when enabled).
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void installCrashHandler(const char *programName)
{
    std::snprintf(g_program, sizeof g_program, "%s", programName);
    // The first backtrace loads the unwinder, which allocates: done now, not
    // in a handler that may have interrupted the allocator.
    void *frame[1];
    backtrace(frame, 1);
    std::set_terminate(onTerminate);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        std::signal(signal, onSignal);
}

} // namespace quill::platform
