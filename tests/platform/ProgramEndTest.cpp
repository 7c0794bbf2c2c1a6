// A program's last line: each way a program ends, in a process of its own,
// and the one line it leaves on standard error.

#include "platform/ProgramEnd.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace quill::platform;

namespace {

// The program as it starts: SIGPIPE at its default, whatever the test's own
// parent left it at.
void start()
{
    std::signal(SIGPIPE, SIG_DFL);
    installEndingLog("QuillmereTest");
}

} // namespace

TEST(ProgramEndDeathTest, AReturnOrExitSaysTheReasonGivenLast)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            start();
            std::exit(endWith(0, "another agent runs in this session"));
        },
        ::testing::ExitedWithCode(0), "QuillmereTest: ends: another agent runs in this session\n$");
    // The end of the event loop keeps the reason a quit gave before it.
    EXPECT_EXIT(
        {
            start();
            setEndingReason("asked to quit by a command");
            setEndingReason("its event loop was ended", true);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "QuillmereTest: ends: asked to quit by a command\n$");
    // A library's exit(), with no reason given.
    EXPECT_EXIT(
        {
            start();
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "QuillmereTest: ends: exit\\(\\) was called\n$");
    // An end said before a SIGKILL the program sends itself, and only once.
    EXPECT_EXIT(
        {
            start();
            logEnding("this installation's agent asked it to quit");
            setEndingReason("not said");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "QuillmereTest: ends: this installation's agent asked it to quit\n$");
}

TEST(ProgramEndDeathTest, ASignalSaysItselfAndWhoSentItThenEndsTheProgramAsBefore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        int signal;
        const char *line;
    } raised[] = {
        {SIGTERM, "QuillmereTest: ends: SIGTERM from itself\n$"},
        {SIGINT, "QuillmereTest: ends: SIGINT from itself\n$"},
        {SIGHUP, "QuillmereTest: ends: SIGHUP from itself\n$"},
        {SIGUSR1, "QuillmereTest: ends: SIGUSR1 from itself\n$"},
    };
    for (const auto &r : raised) {
        SCOPED_TRACE(r.signal);
        EXPECT_EXIT(
            {
                start();
                std::raise(r.signal);
            },
            ::testing::KilledBySignal(r.signal), r.line);
    }
    // Sent by another process: its pid and name ("kill" is the shell's).
    EXPECT_EXIT(
        {
            start();
            const int ignored = std::system("kill -TERM $PPID; sleep 5");
            (void)ignored;
        },
        ::testing::KilledBySignal(SIGTERM), "QuillmereTest: ends: SIGTERM from process [0-9]+ \\(sh\\)\n$");
    // A write into a pipe nobody reads (a standard error whose reader has
    // left) fails, and the program goes on.
    EXPECT_EXIT(
        {
            start();
            int ends[2];
            if (::pipe(ends) == 0) {
                ::close(ends[0]);
                if (::write(ends[1], "x", 1) < 0 && errno == EPIPE)
                    std::exit(endWith(0, "it went on after a write nobody read"));
            }
        },
        ::testing::ExitedWithCode(0), "QuillmereTest: ends: it went on after a write nobody read\n$");
}

TEST(ProgramEndDeathTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // As nohup starts a program: its hang-up is no end.
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            start();
            std::raise(SIGHUP);
            std::exit(endWith(0, "it went on"));
        },
        ::testing::ExitedWithCode(0), "QuillmereTest: ends: it went on\n$");
}

// Work that must still be done as a program ends (settings a full disk kept
// from being saved) is done on the main thread when an ending signal comes,
// and then the signal ends the program as it would have. A second signal (a
// session's SIGHUP after its SIGTERM) does not cut it short; a main thread
// that does not come to it within kLastWorkSeconds is ended at once, and
// says that the work was not done.
TEST(ProgramEndDeathTest, AnEndingSignalLetsTheMainThreadDoItsLastWorkFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char *what;
        std::function<void()> last;
        bool loopRuns; // whether the main thread comes back to its event loop
        const char *line;
    } cases[] = {
        {"done", [] { std::fprintf(stderr, "the last work\n"); }, true,
         "QuillmereTest: ends: SIGTERM from itself\nthe last work\n$"},
        {"a second signal meanwhile",
         [] {
             std::raise(SIGHUP);
             std::fprintf(stderr, "the last work\n");
         },
         true, "QuillmereTest: ends: SIGTERM from itself\nthe last work\n$"},
        {"a main thread that does not come back", [] { std::fprintf(stderr, "not reached\n"); }, false,
         "QuillmereTest: ends: SIGTERM from itself\n"
         "QuillmereTest: its last work was not done within 10 s; it ends without it\n$"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                start();
                setLastWork(c.last);
                std::raise(SIGTERM);
                if (c.loopRuns)
                    QCoreApplication::exec();
                for (;;)
                    ::pause();
            },
            ::testing::KilledBySignal(SIGTERM), c.line);
    }
    // An end the main thread learns of itself does the work there, once.
    EXPECT_EXIT(
        {
            start();
            int done = 0;
            setLastWork([&] { ++done; });
            std::thread([] { runLastWork(); }).join();
            runLastWork();
            runLastWork();
            std::exit(endWith(done, "the X server went"));
        },
        ::testing::ExitedWithCode(1), "QuillmereTest: ends: the X server went\n$");
}

// An end that leaves the program nothing to go back to (its X server gone,
// met on any thread): the last work is done on the main thread, once, and
// the program ends with the status given, saying why, without its exit
// handlers or the destructors of its static objects, which would use what
// is gone (X connections closed again call the handler that ends the
// program, inside its exit).
TEST(ProgramEndDeathTest, AnEndAtOnceDoesTheLastWorkAndNoExitHandlers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char *what;
        bool onMainThread;
        bool loopRuns; // whether the main thread comes back to its event loop
        const char *lines;
    } cases[] = {
        {"met on the main thread", true, false, "the last work\nQuillmereTest: ends: the X server went\n$"},
        {"met on another thread", false, true, "the last work\nQuillmereTest: ends: the X server went\n$"},
        {"met on another thread, the main thread not coming back", false, false,
         "QuillmereTest: its last work was not done within 10 s; it ends without it\n"
         "QuillmereTest: ends: the X server went\n$"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                start();
                static struct Noisy
                {
                    ~Noisy() { std::fprintf(stderr, "a static object's destructor\n"); }
                } noisy;
                (void)noisy;
                std::atexit([] { std::fprintf(stderr, "an exit handler\n"); });
                setLastWork([] {
                    std::fprintf(stderr, "the last work\n");
                    // The end met again inside the last work ends it there.
                    endAtOnce(1, "not said");
                });
                if (c.onMainThread)
                    endAtOnce(1, "the X server went");
                std::thread([] { endAtOnce(1, "the X server went"); }).detach();
                if (c.loopRuns)
                    QCoreApplication::exec();
                for (;;)
                    ::pause();
            },
            ::testing::ExitedWithCode(1), c.lines);
    }
}

// An end met on another thread inside work that holds what the last work
// needs (a lock taken around a call to the lost X server): the thread goes on
// out of that work, letting go of the lock, and the main thread does the last
// work and ends the program. Met on the main thread, it is the end at once.
TEST(ProgramEndDeathTest, AnEndMetOnAnotherThreadLetsItGoOnOutOfWhatItHolds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct
    {
        const char *what;
        bool onMainThread;
        const char *lines;
    } cases[] = {
        {"met on another thread", false,
         "the thread goes on\nthe last work\nQuillmereTest: ends: the X server went\n$"},
        {"met on the main thread", true, "the last work\nQuillmereTest: ends: the X server went\n$"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                start();
                static std::mutex held;
                setLastWork([] {
                    const std::lock_guard<std::mutex> lock(held);
                    std::fprintf(stderr, "the last work\n");
                });
                if (c.onMainThread)
                    askMainThreadToEndAtOnce(1, "the X server went");
                std::thread([] {
                    const std::lock_guard<std::mutex> lock(held);
                    askMainThreadToEndAtOnce(1, "the X server went");
                    std::fprintf(stderr, "the thread goes on\n");
                }).detach();
                QCoreApplication::exec();
                for (;;)
                    ::pause();
            },
            ::testing::ExitedWithCode(1), c.lines);
    }
}
