// The real window while the packet worker waits on a slow driver: a remote's
// set key rewrites the remote's screen, and the driver holds the first of
// those commands until the test lets it answer. What the user does in the
// window meanwhile (choosing an application, a wake that lists the devices
// anew, unplugging the remote) is done before that answer, and the rewrite ends on the
// device objects it began with. The window's own settings do not wait for
// a slow driver either.

#include "WindowFixture.h"

#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/PacketRing.h"
#include "agent/pages/devices/CustomizeMenu.h"
#include "support/Gate.h"
#include "support/Spin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QSlider>
#include <QTest>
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

class BusyWorkerWindowTest : public DeviceWindowTest
{
protected:
    std::atomic<int> screenCommands{0};
    std::atomic<int> penCommands{0};
    // The slow answer: held until the test lets it through, so what the
    // window did meanwhile cannot have waited for it.
    Gate slowAnswer;

    void TearDown() override
    {
        slowAnswer.openForGood();
        DeviceWindowTest::TearDown();
    }

    // From now on the driver holds the worker's next screen command until
    // the test lets it through, and takes no time for the others; the
    // window's own commands are not counted.
    void slowDriver()
    {
        driver->waitUntilServed();
        screenCommands = 0;
        for (const char *code : {"tbFp", "tbFV"})
            driver->replies.insert(QLatin1String(code), [this](platform::AEParams &) {
                if (QThread::currentThread() == qApp->thread() || ++screenCommands != 1)
                    return;
                slowAnswer.pass();
            });
    }
    bool inSlowCommand() const { return slowAnswer.waiting() > 0; }

    static void pressSetKey()
    {
        feedRemoteSetKey(true);
        feedRemoteSetKey(false);
    }

    void waitForTheRewrite()
    {
        ASSERT_TRUE(spinUntil([&] { return screenCommands.load() >= kScreenCommands; }, 15000));
        ASSERT_TRUE(spinUntil([&] { return devicelink::PacketsAllTaken(); }, 5000));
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
    ASSERT_TRUE(spinUntil([&] { return inSlowCommand(); }, 15000));

    window->onSelectAppItem(QStringLiteral("/usr/bin/gimp"), 2);
    notify("remote", 2, kRemote);
    EXPECT_TRUE(window->remotePages().isEmpty());
    EXPECT_TRUE(inSlowCommand()) << "the window waited for the driver's answer";

    // The rewrite goes on to the end for the remote that was pressed.
    slowAnswer.openForGood();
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
    ASSERT_TRUE(spinUntil([&] { return inSlowCommand(); }, 15000));

    // A wake rebuilds every device page; it is back while the driver still
    // sits on its answer.
    window->ReloadDevices();
    EXPECT_TRUE(inSlowCommand()) << "the wake waited for the driver";
    ASSERT_NE(CGlobalData::TabletArray[0], nullptr);
    EXPECT_NE(CGlobalData::TabletArray[0], before.data()) << "a new object for the remote";
    // The worker still writes through the old object; it is not deleted yet.
    spinFor(50);
    EXPECT_FALSE(before.isNull());
    EXPECT_TRUE(inSlowCommand());

    slowAnswer.openForGood();
    waitForTheRewrite();
    EXPECT_TRUE(spinUntil([&] { return before.isNull(); }, 5000)) << "deleted once the record was done";
}

TEST_F(BusyWorkerWindowTest, ThePensSettingsReturnAtOnceAndReachTheSlowDriverInOrder)
{
    driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12)};
    openWindow();
    QApplication::setActiveWindow(window.get());
    QTest::qWait(10);
    window->UpdateTabletPENUIByAppChange();
    ASSERT_NE(window->CurrentPenProfile(), nullptr);
    driver->clear();
    // The driver holds the first pen record until the test lets it through.
    driver->replies.insert(QStringLiteral("tbF$"), [this](platform::AEParams &) {
        if (++penCommands != 1)
            return;
        slowAnswer.pass();
    });

    ui->horizontalSlider_large->setValue(3);
    ASSERT_TRUE(spinUntil([&] { return inSlowCommand(); }, 15000));
    ui->horizontalSlider_thin->setValue(-2);
    // The large pen's tilt turned off: the mapping record.
    window->onPenCustomizeSelect(0, 1, 0);
    EXPECT_TRUE(inSlowCommand()) << "the window waited for the driver's answer";
    slowAnswer.openForGood();

    // Once the driver has taken them all: the commands in the order the
    // window sent them.
    const QList<Command> sent = driver->commands();
    QStringList codes;
    for (const Command &c : sent)
        codes << c.code;
    EXPECT_EQ(codes, (QStringList{QStringLiteral("tbF$"), QStringLiteral("tbF$"), QStringLiteral("tbF`")}));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(decodePenNode(sent[0].input).PenIndex, 0);
    EXPECT_EQ(decodePenNode(sent[1].input).PenIndex, 1);
    EXPECT_EQ(decodeTabletConfig(sent[2].input).LargePen_DisablePenTilt, 1);
    EXPECT_FALSE(inSlowCommand());
}

} // namespace
