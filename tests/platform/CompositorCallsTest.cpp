// Calls to a compositor that may take seconds never hold the main thread:
// they run on their own thread in the order asked, and their answers come
// back on the main thread.

#include "platform/CompositorCalls.h"

#include "support/Bounds.h"
#include "support/Gate.h"
#include "support/Spin.h"
#include "support/ThreadState.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::platform;

namespace {

// A call that waits for `gate` to let it through (none: it goes straight
// on), takes `ms` and answers with one output named `name`.
CompositorCalls::Call slowCall(const char *name, int ms, std::mutex *lock, QStringList *ranOn,
                               test::Gate *gate = nullptr)
{
    return [=] {
        if (gate)
            gate->pass();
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

QStringList ranSoFar(std::mutex &lock, const QStringList &ranOn)
{
    std::lock_guard<std::mutex> hold(lock);
    return ranOn;
}

} // namespace

TEST(CompositorCalls, CallsRunElsewhereInOrderAndAnswerOnTheMainThread)
{
    std::mutex lock;
    QStringList ranOn, answered;
    test::Gate firstGoes;
    CompositorCalls calls;
    // The first is held until every call is asked, and takes longest: the
    // later ones still wait their turn.
    for (const auto &c : {std::make_pair("first", 300), std::make_pair("second", 10), std::make_pair("third", 50)}) {
        calls.ask(slowCall(c.first, c.second, &lock, &ranOn, c.second == 300 ? &firstGoes : nullptr),
                  [&](const CompositorAnswer &a) {
                      answered << a.outputs.value(0).name + QLatin1Char('@')
                                      + (QThread::currentThread() == qApp->thread() ? QStringLiteral("main")
                                                                                      : QStringLiteral("other"));
                  });
    }
    EXPECT_TRUE(ranSoFar(lock, ranOn).isEmpty()) << "asking waited for a call";
    firstGoes.openForGood();
    ASSERT_TRUE(test::spinUntil([&] { return answered.size() == 3; }, 5000));
    EXPECT_EQ(ranOn, (QStringList{"first@other", "second@other", "third@other"}));
    EXPECT_EQ(answered, (QStringList{"first@main", "second@main", "third@main"}));
}

TEST(CompositorCalls, AWaitThatGivesUpGetsItsAnswerLater)
{
    std::mutex lock;
    QStringList ranOn;
    struct Case
    {
        const char *name;
        int waitMs;
        bool inTime;
        // The slow call is held until its wait has given up.
        test::Gate held{60000};
        QString got = QString();
    } cases[] = {{"quick", test::scaledMs(60000), true}, {"slow", 50, false}};
    CompositorCalls calls;
    for (Case &c : cases) {
        if (c.inTime)
            c.held.openForGood();
        const bool inTime = calls.askAndWait(slowCall(c.name, 10, &lock, &ranOn, &c.held), c.waitMs,
                                             [&c](const CompositorAnswer &a) { c.got = a.outputs.value(0).name; });
        EXPECT_EQ(inTime, c.inTime) << c.name;
        // In time, the answer is there when the wait returns; otherwise it
        // comes through the main thread's loop, once.
        EXPECT_EQ(c.got.isEmpty(), !c.inTime) << c.name;
        c.held.openForGood();
        ASSERT_TRUE(test::spinUntil([&] { return !c.got.isEmpty(); }, 5000)) << c.name;
        EXPECT_EQ(c.got, QLatin1String(c.name));
    }
}

TEST(CompositorCalls, NoAnswerComesAfterTheCallsAreGone)
{
    std::atomic<int> answers{0};
    std::mutex lock;
    QStringList ranOn;
    test::Gate inHand;
    auto calls = std::make_unique<CompositorCalls>();
    calls->ask(slowCall("in hand", 0, &lock, &ranOn, &inHand), [&](const CompositorAnswer &) { ++answers; });
    calls->ask(slowCall("not begun", 0, &lock, &ranOn), [&](const CompositorAnswer &) { ++answers; });
    ASSERT_TRUE(test::spinUntil([&] { return inHand.waiting() == 1; }));

    // The call in hand finishes only once the calls are being ended: this
    // thread then sleeps in their end, waiting for it.
    std::atomic<bool> ending{false};
    std::atomic<pid_t> mainThread{test::currentThreadId()};
    std::thread letGo([&] {
        test::comesToSleep(mainThread, [&] { return ending.load(); });
        inHand.let();
    });
    ending = true;
    calls.reset();
    letGo.join();

    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(answers.load(), 0);
    EXPECT_EQ(ranSoFar(lock, ranOn), QStringList{"in hand@other"});
}
