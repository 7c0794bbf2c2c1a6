// Reading one pen report into the device.

#include "PenFixture.h"

#include "platform/MacKeyCodes.h"
#include "platform/ModifierMonitor.h"

using namespace quill;
using namespace quill::driver;

class PenReport : public test::PenFixture
{
};

TEST_F(PenReport, PositionTakesTheHighBytesOnlyFromLongReports)
{
    CTablet *t = addTablet(0x5201, 0x10, 200000, 100000);
    std::vector<uint8_t> r = report(0xA0, 0x012345, 0x023456);
    t->OnPostTabletMouseData(r.data(), 18);
    EXPECT_EQ(t->m_X, 0x012345);
    EXPECT_EQ(t->m_Y, 0x023456);
    t->OnPostTabletMouseData(r.data(), 17);
    EXPECT_EQ(t->m_X, 0x2345);
    EXPECT_EQ(t->m_Y, 0x3456);
    // Too short to hold the tilt: dropped, nothing changes.
    r = report(0xA0, 5, 5);
    t->OnPostTabletMouseData(r.data(), 9);
    EXPECT_EQ(t->m_X, 0x2345);
}

TEST_F(PenReport, TiltIsScaledClampedToSixtyAndItsYIsTurned)
{
    CTablet *t = addTablet(0x5201, 0x10, 50800, 30480);
    struct Case { int8_t bx, by; float factor; bool off; int8_t wantX, wantY; };
    const Case cases[] = {
        {100, 10, 1.0f, false, 60, -10},
        {-100, -70, 1.0f, false, -60, 60},
        {40, 40, 2.0f, false, 60, -60},
        {100, -100, 1.5f, false, 60, 60},    // 150 would wrap in a byte: held at 60 instead
        {25, -30, 1.5f, false, 37, 45},
        {100, 10, 1.0f, true, 0, 0},
    };
    for (const Case &c : cases) {
        t->m_PenData[0].Tilt = c.factor;
        t->m_TiltOff[0] = c.off;
        const std::vector<uint8_t> r = report(0xA0, 100, 100, 0, c.bx, c.by);
        t->OnPostTabletMouseData(r.data(), int(r.size()));
        EXPECT_EQ(t->m_TiltX, c.wantX) << int(c.bx) << " x" << c.factor;
        EXPECT_EQ(t->m_TiltY, c.wantY) << int(c.by) << " x" << c.factor;
    }
}

TEST_F(PenReport, ButtonChangesReachTheAgentOncePerSideButton)
{
    CTablet *t = addTablet(0x5201, 0x10, 50800, 30480);
    feed(t, report(0xA0, 100, 100));
    center.posted.clear();
    feed(t, report(0xA6, 100, 100)); // both barrel buttons at once
    int packets = 0;
    for (const auto &n : center.posted)
        packets += n.name == QStringLiteral("OnDevErorezEdeDeviceReceivedPacketByOket");
    EXPECT_EQ(packets, 2);
}

TEST_F(PenReport, StatusEightyEndsProximity)
{
    CTablet *t = addTablet(0x5201, 0x10, 50800, 30480);
    command(test::kTbF, encodeTabletConfig(wholeTablet(t, 0, 0, 1920, 1080)));
    feed(t, report(0xA0, 25400, 15240));
    sink.clear();
    t->m_RadialMenuOpen = 1; // the agent's menu is open: every report also moves the pen
    feed(t, report(0x80, 25400, 15240));
    const auto events = sink.mouseEvents();
    ASSERT_GE(events.size(), 2u);
    EXPECT_TRUE(events[events.size() - 2].hasProximity());
    EXPECT_EQ(events[events.size() - 2].proximity.enterProximity, 0);
    EXPECT_EQ(t->m_EventPort->m_Entered, 0);
}

TEST_F(PenReport, AfterAModifierReleaseTheFifthMoveAddsATabletPointerEvent)
{
    // The keys go down and up in another program: the driver learns of them
    // through the platform's modifier monitor.
    platform::TestModifierMonitor keys;
    platform::setModifierMonitor(&keys);
    CEventPort::initKeyNotification();
    ASSERT_TRUE(keys.started());
    CTablet *t = addTablet(0x5201, 0x10, 50800, 30480);
    command(test::kTbF, encodeTabletConfig(wholeTablet(t, 0, 0, 1920, 1080)));
    feed(t, report(0xA0, 25400, 15240));
    keys.press(0x38, true);
    keys.press(0x37, true);
    keys.press(0x37, false); // Shift still held: no countdown yet
    EXPECT_EQ(g_all_modifierFlags, platform::kModifierFlagShift);
    keys.press(0x38, false); // the last modifier up: the countdown starts
    EXPECT_EQ(g_all_modifierFlags, 0u);
    keys.press(0x38, true);  // a modifier is held again
    platform::setModifierMonitor(nullptr);
    std::vector<int> pointerAt;
    for (int i = 1; i <= 30; ++i) {
        sink.clear();
        feed(t, report(0xA0, 25400 + 10 * i, 15240));
        for (const auto &e : sink.mouseEvents())
            if (e.type == platform::kEventTabletPointer)
                pointerAt.push_back(i);
    }
    EXPECT_EQ(pointerAt, (std::vector<int>{5, 29}));
}
