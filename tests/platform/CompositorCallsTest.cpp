// Calls to a compositor that may take seconds never hold the main thread:
// they run on their own thread in the order asked, and their answers come
// back on the main thread.

#include "platform/CompositorCalls.h"

#include "support/Spin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::platform;

namespace {

// A call that takes `ms` and answers with one output named `name`.
CompositorCalls::Call slowCall(const char *name, int ms, std::mutex *lock, QStringList *ranOn)
{
    return [=] {
        QThread::msleep(ms);
        {
            std::lock_guard<std::mutex> hold(*lock);
            *ranOn << QString::fromLatin1(name) + QLatin1Char('@')
                          + (QThread::currentThread() == qApp->thread() ? QStringLiteral("main") : QStringLiteral("other"));
        }
        CompositorAnswer answer;
        answer.answered = true;
        answer.outputs = {{QLatin1String(name), QRect(0, 0, 1, 1), 0, {}}};
        return answer;
    };
}

} // namespace

TEST(CompositorCalls, CallsRunElsewhereInOrderAndAnswerOnTheMainThread)
{
    std::mutex lock;
    QStringList ranOn, answered;
    CompositorCalls calls;
    QElapsedTimer clock;
    clock.start();
    // The first takes longest: the later ones still wait their turn.
    for (const auto &c : {std::make_pair("first", 300), std::make_pair("second", 10), std::make_pair("third", 50)}) {
        calls.ask(slowCall(c.first, c.second, &lock, &ranOn), [&](const CompositorAnswer &a) {
            answered << a.outputs.value(0).name + QLatin1Char('@')
                            + (QThread::currentThread() == qApp->thread() ? QStringLiteral("main") : QStringLiteral("other"));
        });
    }
    EXPECT_LT(clock.elapsed(), 100) << "asking waited for a call";
    ASSERT_TRUE(test::spinUntil([&] { return answered.size() == 3; }, 5000));
    EXPECT_EQ(ranOn, (QStringList{"first@other", "second@other", "third@other"}));
    EXPECT_EQ(answered, (QStringList{"first@main", "second@main", "third@main"}));
}

TEST(CompositorCalls, AWaitThatGivesUpGetsItsAnswerLater)
{
    std::mutex lock;
    QStringList ranOn;
    CompositorCalls calls;
    struct Case
    {
        const char *name;
        int callMs, waitMs;
        bool inTime;
    };
    const Case cases[] = {{"quick", 10, 2000, true}, {"slow", 500, 50, false}};
    for (const Case &c : cases) {
        QString got;
        const bool inTime = calls.askAndWait(slowCall(c.name, c.callMs, &lock, &ranOn), c.waitMs,
                                             [&](const CompositorAnswer &a) { got = a.outputs.value(0).name; });
        EXPECT_EQ(inTime, c.inTime) << c.name;
        // In time, the answer is there when the wait returns; otherwise it
        // comes through the main thread's loop, once.
        EXPECT_EQ(got.isEmpty(), !c.inTime) << c.name;
        ASSERT_TRUE(test::spinUntil([&] { return !got.isEmpty(); }, 5000)) << c.name;
        EXPECT_EQ(got, QLatin1String(c.name));
    }
}

TEST(CompositorCalls, NoAnswerComesAfterTheCallsAreGone)
{
    std::atomic<int> answers{0};
    std::mutex lock;
    QStringList ranOn;
    {
        CompositorCalls calls;
        calls.ask(slowCall("in hand", 200, &lock, &ranOn), [&](const CompositorAnswer &) { ++answers; });
        calls.ask(slowCall("not begun", 10, &lock, &ranOn), [&](const CompositorAnswer &) { ++answers; });
        QThread::msleep(50); // the first is under way
    }
    test::spinFor(300);
    EXPECT_EQ(answers.load(), 0);
    EXPECT_EQ(ranOn, QStringList{"in hand@other"});
}
