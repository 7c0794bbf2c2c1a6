#include "platform/CrashHandler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <thread>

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
