#include "platform/CrashHandler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

TEST(CrashHandlerDeathTest, LogsTheCrashAndTheStackThenEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            quill::platform::installCrashHandler("QuillmereTest");
            std::raise(SIGSEGV);
        },
        "QuillmereTest, CRASH: Segmentation fault\nQuillmereTest, Stack Trace: ");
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
