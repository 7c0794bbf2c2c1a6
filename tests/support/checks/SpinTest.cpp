// Waiting on the event loop: a wait ends with what ended it.

#include "support/Spin.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

using quill::test::spinUntil;

TEST(Spin, AWaitAnswersWithTheLookThatEndedIt)
{
    const struct
    {
        const char *what;
        // Whether the condition holds at the look numbered `look` (from 1).
        bool (*holds)(int look);
        bool answer;
    } cases[] = {
        {"holds at once", [](int) { return true; }, true},
        {"holds later and stays", [](int look) { return look >= 3; }, true},
        // A backlog read half-way: for a moment nothing is held.
        {"holds once, then no more", [](int look) { return look == 3; }, true},
        {"never holds", [](int) { return false; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int looks = 0;
        EXPECT_EQ(spinUntil([&] { return c.holds(++looks); }, 200), c.answer);
    }
}

TEST(Spin, AWaitRunsTheEventLoop)
{
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    EXPECT_TRUE(spinUntil([&] { return fired; }));
}

TEST(Spin, AWaitWithoutTimersTakesWhatIsPostedAndNoTimer)
{
    bool posted = false, timed = false;
    QTimer::singleShot(1, [&] { timed = true; });
    QMetaObject::invokeMethod(qApp, [&] { posted = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(quill::test::spinUntilWithoutTimers([&] { return posted; }));
    EXPECT_FALSE(quill::test::spinUntilWithoutTimers([&] { return timed; }, 100));
    EXPECT_TRUE(spinUntil([&] { return timed; }));
}
