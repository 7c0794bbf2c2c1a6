#include <thread>
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quill::platform;

TEST(MainThread, DelayedWorkRunsOnTheMainThreadInOrderOfDueTime)
{
    std::vector<int> order;
    QThread *mainThread = QThread::currentThread();
    bool onMain = true;
    // The longest delay far above the shortest: the three timers start one
    // after another, and only a pause of this thread of about a second
    // between two of them could put them out of order.
    runOnMainThread(1000, [&] { order.push_back(2); onMain &= QThread::currentThread() == mainThread; });
    runOnMainThread(0, [&] { order.push_back(1); });
    std::thread worker([&] {
        runOnMainThread(5, [&] { order.push_back(3); onMain &= QThread::currentThread() == mainThread; });
    });
    worker.join();
    QElapsedTimer t;
    t.start();
    while (order.size() < 3 && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(order.back(), 2);
    EXPECT_TRUE(onMain);
}

TEST(MainThread, WorkIsDroppedWhenItsContextIsGone)
{
    bool ran = false;
    auto *context = new QObject;
    runOnMainThread(10, [&] { ran = true; }, context);
    QCoreApplication::processEvents();
    delete context;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(ran);
}
