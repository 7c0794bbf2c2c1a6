// The real window while the packet worker waits on a slow driver: a remote's
// set key rewrites the remote's screen, and the driver takes three seconds
// for the first of those commands. What the user does in the window
// meanwhile (choosing an application, a wake that lists the devices anew,
// unplugging the remote) returns at once, and the rewrite ends on the
// device objects it began with.

#include "WindowFixture.h"

#include "agent/devicelink/DataAction.h"
#include "support/Spin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <atomic>

using namespace quill;
using namespace quill::test;
using quill::test::spinFor;
using quill::test::spinUntil;

namespace {

constexpr const char *kTablet = "M5c1028bd5201";
constexpr const char *kRemote = "M5c1028bd5202";
constexpr int kRemoteProductId = 0x5202;
constexpr int kScreenCommands = 10;
constexpr qint64 kAtOnceMs = 50;

class BusyWorkerWindowTest : public DeviceWindowTest
{
protected:
    std::atomic<int> screenCommands{0};
    std::atomic<bool> inSlowCommand{false};

    // From now on the driver takes three seconds for the worker's next
    // screen command, and no time for the others; the window's own commands
    // are not counted.
    void slowDriver()
    {
        screenCommands = 0;
        for (const char *code : {"tbFp", "tbFV"})
            driver->replies.insert(QLatin1String(code), [this](platform::AEParams &) {
                if (QThread::currentThread() == qApp->thread() || ++screenCommands != 1)
                    return;
                inSlowCommand = true;
                QThread::sleep(3);
                inSlowCommand = false;
            });
    }

    static void pressSetKey()
    {
        feedRemoteSetKey(true);
        feedRemoteSetKey(false);
    }

    static qint64 msTaken(const std::function<void()> &action)
    {
        QElapsedTimer timer;
        timer.start();
        action();
        return timer.elapsed();
    }

    void waitForTheRewrite()
    {
        ASSERT_TRUE(spinUntil([&] { return screenCommands.load() >= kScreenCommands; }, 15000));
        ASSERT_TRUE(spinUntil([&] { return CGlobalData::g_readIndex == CGlobalData::g_writeIndex; }, 5000));
        spinFor(100);
    }
};

TEST_F(BusyWorkerWindowTest, ChoosingAnApplicationAndUnpluggingTheRemoteReturnAtOnce)
{
    driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12),
                       listedDevice(2, kRemoteProductId, kRemote, "remote", 0x21)};
    openWindow();
    ASSERT_EQ(window->remotePages().size(), 1);
    slowDriver();
    pressSetKey();
    ASSERT_TRUE(spinUntil([&] { return inSlowCommand.load(); }, 5000));

    EXPECT_LT(msTaken([&] { window->onSelectAppItem(QStringLiteral("/usr/bin/gimp"), 2); }), kAtOnceMs);
    EXPECT_LT(msTaken([&] { notify("remote", 2, kRemote); }), kAtOnceMs);
    EXPECT_TRUE(window->remotePages().isEmpty());
    EXPECT_TRUE(inSlowCommand.load()) << "the window acted while the driver was still answering";

    // The rewrite goes on to the end for the remote that was pressed.
    waitForTheRewrite();
    EXPECT_EQ(screenCommands.load(), kScreenCommands);
}

TEST_F(BusyWorkerWindowTest, AWakeListsTheDevicesAnewAtOnceAndTheOldObjectGoesAfterTheRecord)
{
    driver->devices = {listedDevice(2, kRemoteProductId, kRemote, "remote", 0x21)};
    openWindow();
    QPointer<CTablet> before = CGlobalData::TabletArray[0];
    ASSERT_FALSE(before.isNull());
    slowDriver();
    pressSetKey();
    ASSERT_TRUE(spinUntil([&] { return inSlowCommand.load(); }, 5000));

    EXPECT_LT(msTaken([&] { window->ReloadDevices(); }), kAtOnceMs);
    ASSERT_NE(CGlobalData::TabletArray[0], nullptr);
    EXPECT_NE(CGlobalData::TabletArray[0], before.data()) << "a new object for the remote";
    // The worker still writes through the old object; it is not deleted yet.
    spinFor(50);
    EXPECT_FALSE(before.isNull());
    EXPECT_TRUE(inSlowCommand.load());

    waitForTheRewrite();
    EXPECT_TRUE(spinUntil([&] { return before.isNull(); }, 5000)) << "deleted once the record was done";
}

} // namespace
