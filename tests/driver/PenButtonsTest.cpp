// Pen buttons and clicks through the driver's report entry, with a clock
// that moves only when the test says so: click states, the way a press
// takes, drags and releases.

#include "PenFixture.h"

#include "driver/AppDelegate.h"
#include "platform/Clock.h"

#include <cmath>
#include <functional>

using namespace quill;
using namespace quill::driver;
using platform::MouseEvent;

namespace quill::test {

// A pen tablet of 19200 x 10800 units on a 1920 x 1080 screen: ten units a
// point. Delayed work is kept for the test to run.
class ButtonsFixture : public PenFixture
{
protected:
    void SetUp() override
    {
        // GoogleTest calls this once, and table tests call TearDown and SetUp again for each row,
        // so whatever a row can change has to be put back here.
        PenFixture::SetUp();
        // Cases of a table run one after another in one fixture.
        sink.clear();
        sink.setNaturalScrolling(true);
        sink.setPointerLocation(0, 0);
        scheduled.clear();
        // The clock starts at a fixed 1000 ms and then stands still, so the time between two
        // clicks is exactly what a test adds with advanceMs.
        clock.setMs(1000);
        // The platform gets the address of a member of this fixture, which is why TearDown hands
        // it a null pointer before the fixture goes away.
        platform::setClock(&clock);
        // These button and lock states are globals shared by the devices and outlive a fixture. A
        // button left held by one row would otherwise change how the next row's first press is
        // taken.
        g_MouseClickStatus = g_RightButtonDown = g_MiddleButtonDown = 0;
        g_mouse_click_lock = g_signal_click_lock = g_double_click_lock = g_clear_limit = 0;
        // The work is only stored with its delay and waits for runScheduled, so a test can put a
        // release or a device removal between asking for a press and the press itself.
        CTablet::SetScheduler([this](int delayMs, std::function<void()> work) {
            scheduled.push_back({delayMs, std::move(work)});
        });
        tablet = addTablet(0x5201, 0x10, 19200, 10800);
        // With this mapping ten device units make one point, which the factor in pen() relies on.
        // It must follow addTablet, since it needs the tablet.
        command(kTbF, encodeTabletConfig(wholeTablet(tablet, 0, 0, 1920, 1080)));
    }

    void TearDown() override
    {
        // The stored lambda holds this fixture's address, so an empty function takes its place
        // before the fixture is destroyed.
        CTablet::SetScheduler({});
        PenFixture::TearDown();
        platform::setClock(nullptr);
    }

    // One report with the pen at screen point (x, y).
    void pen(uint8_t status, double x, double y, uint16_t pressure = 0)
    {
        pen(tablet, status, x, y, pressure);
    }
    void pen(CTablet *t, uint8_t status, double x, double y, uint16_t pressure = 0)
    {
        // Points become units by the factor ten, so 100.3 is sent as 1003. Rounding instead of
        // cutting off keeps that value even when the floating-point product lands just below it.
        feed(t, report(status, std::llround(x * 10), std::llround(y * 10), pressure));
        // The system's pointer is where the pen put it.
        sink.setPointerLocation(x, y);
    }

    // A tap at (x, y): hover, touch, `drags` moves of `step` points to the
    // right with the tip down, lift where the last move ended.
    void tap(double x, double y, int drags = 0, double step = 5)
    {
        // The tip is up in 0xA0 and down in 0xA1. With three drags of 50 from x = 500, the tip
        // moves to 550, 600 and 650 and lifts at 650. The clock does not move during a tap.
        pen(0xA0, x, y);
        pen(0xA1, x, y, 3000);
        for (int i = 1; i <= drags; ++i)
            pen(0xA1, x + i * step, y, 3000);
        pen(0xA0, x + drags * step, y);
    }

    // Copies the matching events in the order they were posted, so a result kept by a test does
    // not change when more events follow.
    std::vector<MouseEvent> ofType(uint32_t type) const
    {
        std::vector<MouseEvent> out;
        for (const MouseEvent &e : sink.mouseEvents())
            if (e.type == type)
                out.push_back(e);
        return out;
    }

    // One entry per event of the type, in posting order: a list that is too long shows an extra
    // event, not just a wrong click state.
    std::vector<int> clickStates(uint32_t type) const
    {
        std::vector<int> out;
        for (const MouseEvent &e : ofType(type))
            out.push_back(e.clickState);
        return out;
    }

    std::vector<platform::ScrollEvent> scrolls() const
    {
        std::vector<platform::ScrollEvent> out;
        for (const auto &e : sink.events())
            if (e.kind == platform::RecordingEventSink::Kind::Scroll)
                out.push_back(e.scroll);
        return out;
    }

    void runScheduled()
    {
        // The list is taken out before any work runs. Work that schedules more work then adds to
        // the fresh list and waits for the next call, instead of growing the vector this loop
        // walks through. The stored delays are not looked at.
        auto work = std::move(scheduled);
        scheduled.clear();
        for (auto &w : work)
            w.second();
    }

    // The agent's mouse notification, as the driver's observer takes it.
    void mouse(int code, bool state, int productId = 0x5201)
    {
        platform::Notification n;
        n.name = QStringLiteral("OnPostMouseDataToDriver");
        n.object = QStringLiteral("QuillmereAgent");
        // The notification carries its values as text, the product id in decimal: 0x5201 goes out
        // as "20993".
        n.userInfo.insert(QStringLiteral("ProductID"), QString::number(productId));
        n.userInfo.insert(QStringLiteral("MouseFlag"), QString::number(code));
        n.userInfo.insert(QStringLiteral("MouseState"), state ? QStringLiteral("1") : QStringLiteral("0"));
        delegate.OnTabletDeviceReceivedPacketData(n);
    }

    platform::TestClock clock;
    // Delay in milliseconds and the work asked for, in the order the driver asked.
    std::vector<std::pair<int, std::function<void()>>> scheduled;
    CTablet *tablet = nullptr;
    AppDelegate delegate;
};

} // namespace quill::test

using ButtonsTest = test::ButtonsFixture;

TEST_F(ButtonsTest, ClickStatesFollowTimeAndPlace)
{
    struct Tap
    {
        // Added to the clock before the tap, so it is the time since the previous tap; a tap
        // itself takes no time.
        int waitMs;
        double x, y;
        int drags = 0;
        double step = 5;
    };
    struct Case
    {
        const char *what;
        std::vector<Tap> taps;
        std::vector<int> states;
    };
    // Each row isolates one limit. The click moved by 150 points is followed by a tap exactly
    // where it lifted, and still starts again at 1. Six drags cover only 30 points, less than the
    // 50 that still count, so there it is the number of drags that decides. In the last row the
    // slow tap becomes the new first click, which lets the fourth be 2.
    const Case cases[] = {
        {"three taps 400 ms apart in place", {{0, 500, 500}, {400, 500, 500}, {400, 505, 498}}, {1, 2, 3}},
        {"a third tap 1001 ms after the second", {{0, 500, 500}, {400, 500, 500}, {1001, 500, 500}}, {1, 2, 1}},
        {"a tap 1001 ms later starts again", {{0, 500, 500}, {1001, 500, 500}}, {1, 1}},
        {"a tap 200 points away starts again", {{0, 500, 500}, {400, 700, 500}}, {1, 1}},
        {"a first click that moved 50 points still counts", {{0, 500, 500, 1, 50}, {400, 545, 500}}, {1, 2}},
        {"a first click that moved 150 points does not", {{0, 500, 500, 3, 50}, {400, 650, 500}}, {1, 1}},
        {"five drags still make a click", {{0, 500, 500, 5}, {400, 525, 500}}, {1, 2}},
        {"six drags do not", {{0, 500, 500, 6}, {400, 530, 500}}, {1, 1}},
        {"after a slow third tap, a quick fourth is a double click again",
         {{0, 500, 500}, {400, 500, 500}, {1200, 500, 500}, {400, 500, 500}},
         {1, 2, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp has already run for the test and TearDown will run after it, so calling them in
        // this order keeps the two in pairs while giving the row a fresh driver state.
        TearDown();
        SetUp();
        for (const Tap &t : c.taps) {
            clock.advanceMs(t.waitMs);
            tap(t.x, t.y, t.drags, t.step);
        }
        EXPECT_EQ(clickStates(platform::kEventLeftMouseDown), c.states);
    }
}

TEST_F(ButtonsTest, TheDoubleClickDistanceComesFromThePenRecord)
{
    struct Case
    {
        float distance;
        std::vector<int> states; // two taps 400 ms apart, the second 30 points right
    };
    // The taps are 30 points apart, so a row expects 2 when its limit is at least 30. The last
    // three values fit no int, and C++ leaves such a conversion undefined, so their results are
    // fixed here: huge means near, hugely negative and not-a-number mean not near.
    const Case cases[] = {
        {50, {1, 2}},
        {5, {1, 1}},       // a limit of 20 points
        {10, {1, 2}},      // 30: just near enough
        {1e30f, {1, 2}},   // too large for an integer: everything is near
        {-1e30f, {1, 1}},
        {std::nanf(""), {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        TearDown();
        SetUp();
        // Only the distance differs from the default record, so no other pen setting can be behind
        // a changed click state.
        tagPenNode pen = DefaultPenNode();
        pen.Distance = c.distance;
        command(test::kTbFPen, encodePenNode(pen));
        tap(500, 500);
        clock.advanceMs(400);
        tap(530, 500);
        EXPECT_EQ(clickStates(platform::kEventLeftMouseDown), c.states);
    }
}

TEST_F(ButtonsTest, AReleaseAfterMoreThanTwentyDragsCarriesNoClick)
{
    // The last count that still makes a click and the first that does not.
    for (int drags : {20, 21}) {
        SCOPED_TRACE(drags);
        TearDown();
        SetUp();
        // Steps of one point are well above the distance below which drags are dropped, so every
        // move should give a drag; the assertion after it makes sure the count really is the one
        // under test.
        tap(100, 100, drags, 1);
        ASSERT_EQ(ofType(platform::kEventLeftMouseDragged).size(), size_t(drags));
        // The release is still posted after 21 drags, since the system must see the button go up;
        // only its click state falls to 0.
        EXPECT_EQ(clickStates(platform::kEventLeftMouseUp), std::vector<int>{drags > 20 ? 0 : 1});
    }
}

TEST_F(ButtonsTest, ThePressWayFollowsTheFrontApplicationAndTheSystem)
{
    struct Case
    {
        const char *front;
        bool oldSystem;
        bool radialMenu;
        platform::EventPath way;
    };
    // The first row is the base case, and each other row changes one thing from it. Any one of the
    // front application, the old system or the open radial menu is enough to choose the Hid path.
    const Case cases[] = {
        {"Krita", false, false, platform::EventPath::CoreGraphics},
        {"Adobe Illustrator 2024", false, false, platform::EventPath::Hid},
        {"DaVinci Resolve", false, false, platform::EventPath::Hid},
        {"Krita", true, false, platform::EventPath::Hid},
        {"Krita", false, true, platform::EventPath::Hid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.front) + (c.oldSystem ? " old system" : "") + (c.radialMenu ? " radial" : ""));
        TearDown();
        SetUp();
        // Set before the hover report, because the application's class is taken when the pen comes
        // in.
        workspace.setFrontApplicationName(QString::fromUtf8(c.front));
        tablet->m_OldSystem = c.oldSystem;
        tablet->m_RadialMenuOpen = c.radialMenu;
        pen(0xA0, 300, 200);
        pen(0xA1, 300, 200, 4096);
        const auto downs = ofType(platform::kEventLeftMouseDown);
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].path, c.way);
        EXPECT_EQ(downs[0].clickState, 1);
        EXPECT_EQ(downs[0].button, 0);
        EXPECT_EQ(downs[0].subtype, platform::kSubtypeTabletPoint);
        EXPECT_EQ(downs[0].x, 300);
        EXPECT_EQ(downs[0].y, 200);
    }
}

TEST_F(ButtonsTest, DragsCloserThanAFifthOfAPointPostNothing)
{
    pen(0xA0, 100, 100);
    pen(0xA1, 100, 100, 3000);
    // A tenth of a point is one device unit, so the driver does get a changed position here and
    // drops the drag for being too small.
    pen(0xA1, 100.1, 100, 3000);
    EXPECT_TRUE(ofType(platform::kEventLeftMouseDragged).empty());
    pen(0xA1, 100.3, 100, 3000);
    const auto drags = ofType(platform::kEventLeftMouseDragged);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].path, platform::EventPath::CoreGraphics);
    // Full pressure is 8191, so 3000 comes out at about 0.366.
    EXPECT_NEAR(drags[0].pressure, 3000 / 8191.0, 1e-3);
}

TEST_F(ButtonsTest, WithTheTipClickOffTapsOnlyMove)
{
    tagTabletConfig modes;
    modes.ProductId = 0x5201;
    // Factors of 1 keep calibration off, so the tap lands where the test puts it.
    modes.fKX = modes.fKY = modes.fXLC = modes.fYLC = 1.f;
    modes.LargePen_DisableTipClick = 1;
    command(test::kTbFPenModes, encodeTabletConfig(modes));
    tap(100, 100, 2);
    EXPECT_TRUE(ofType(platform::kEventLeftMouseDown).empty());
    EXPECT_TRUE(ofType(platform::kEventLeftMouseUp).empty());
    EXPECT_TRUE(ofType(platform::kEventLeftMouseDragged).empty());
    // Of the five reports, the touch and the lift repeat the position before them. The hover and
    // the two moves bring new positions, hence at least three.
    EXPECT_GE(ofType(platform::kEventMouseMoved).size(), 3u);
}

TEST_F(ButtonsTest, TheDoubleClickFunctionIsFourHidEventsEvenWithTwoDevices)
{
    // The function reaches both devices, and the shared g_double_click_lock keeps the second from
    // posting four events of its own.
    addTablet(0x5202, 0x10, 19200, 10800);
    mouse(4, true);
    mouse(4, false);
    const auto events = sink.mouseEvents();
    ASSERT_EQ(events.size(), 4u);
    // Left down is 1 and left up is 2. The press alone makes both clicks; the release adds no
    // event and only clears the lock.
    const uint32_t types[] = {1, 2, 1, 2};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].type, types[i]);
        EXPECT_EQ(events[i].path, platform::EventPath::Hid);
        EXPECT_EQ(events[i].clickState, 1);
        EXPECT_EQ(events[i].subtype, platform::kSubtypeTouch);
    }
    EXPECT_EQ(g_double_click_lock, 0);
    // Once released, the next double click goes out again.
    mouse(4, true);
    EXPECT_EQ(sink.mouseEvents().size(), 8u);
}

TEST_F(ButtonsTest, RightAndMiddleFunctionsReachEveryDeviceAndPressOnce)
{
    addTablet(0x5202, 0x10, 19200, 10800);
    mouse(2, true);
    mouse(2, false);
    mouse(3, true);
    mouse(3, false);
    std::vector<std::pair<uint32_t, int>> seen;
    for (const MouseEvent &e : sink.mouseEvents())
        seen.push_back({e.type, e.button});
    // Right down and up are 3 and 4 with button 1, middle down and up 25 and 26 with button 2. If
    // each device posted for itself, every pair would appear twice.
    const std::vector<std::pair<uint32_t, int>> expected = {{3, 1}, {4, 1}, {25, 2}, {26, 2}};
    EXPECT_EQ(seen, expected);
}

namespace {

int g_messages = 0;

// Qt takes a plain function pointer as its handler, so the count has to live in a global and not
// in a capture.
void countMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
    ++g_messages;
}

} // namespace

TEST_F(ButtonsTest, DraggingWithAFunctionsButtonLogsNothingPerReport)
{
    for (int code : {2, 3}) {
        SCOPED_TRACE(code);
        TearDown();
        SetUp();
        pen(0xA0, 100, 100);
        mouse(code, true);
        // Zeroed after the press, so that messages from pressing the button are not charged to the
        // moves.
        g_messages = 0;
        const QtMessageHandler previous = qInstallMessageHandler(countMessage);
        for (int i = 1; i <= 10; ++i)
            pen(0xA0, 100 + i, 100);
        // Put back before the checks, so the counter sees only what the ten reports caused. The
        // reports have the tip up: the drags come from the button the function holds.
        qInstallMessageHandler(previous);
        EXPECT_EQ(ofType(code == 2 ? platform::kEventRightMouseDragged : platform::kEventOtherMouseDragged).size(), 10u);
        EXPECT_EQ(g_messages, 0);
        mouse(code, false);
    }
}

TEST_F(ButtonsTest, ASideButtonWithTheRightFunctionReleasesItWhenLetGo)
{
    pen(0xA0, 100, 100);
    pen(0xA2, 100, 100); // the side button goes down: the agent asks for the right button
    mouse(2, true);
    pen(0xA2, 110, 100);
    pen(0xA0, 110, 100); // let go: the right button goes up at once
    mouse(2, false);     // the agent's release finds nothing left to release
    EXPECT_EQ(ofType(platform::kEventRightMouseDown).size(), 1u);
    // Counted over the whole sequence, so a second release posted by the agent's late message
    // would show up here.
    EXPECT_EQ(ofType(platform::kEventRightMouseUp).size(), 1u);
    EXPECT_EQ(tablet->m_MouseFunction, 0);
}

TEST_F(ButtonsTest, AFunctionCodeWithoutARowLeavesTheTipPressingTheLeftButton)
{
    // -254 shares its low byte with the right button's code.
    for (int code : {0, -254}) {
        SCOPED_TRACE(code);
        TearDown();
        SetUp();
        mouse(code, true);
        EXPECT_EQ(tablet->m_MouseFunction, 0);
        tap(300, 200);
        EXPECT_EQ(ofType(platform::kEventLeftMouseDown).size(), 1u);
        EXPECT_TRUE(ofType(platform::kEventRightMouseDown).empty());
        mouse(code, false);
        // The release has no press to match, and must leave the tablet and its event port as idle
        // as before.
        EXPECT_EQ(tablet->m_MouseFunction, 0);
        EXPECT_EQ(tablet->m_EventPort->m_MouseFunctionActive, 0);
    }
}

TEST_F(ButtonsTest, WheelFunctionsScrollTheirOwnDeviceBySteps)
{
    struct Case
    {
        const char *front;
        bool natural;
        int code;
        int productId;
        std::vector<int> wheel1;
    };
    // Codes 5 and 6 scroll in opposite directions, and turning natural scrolling off flips the
    // sign. The last row names a product that is not connected, so nobody scrolls.
    const Case cases[] = {
        {"TextEdit", true, 5, 0x5201, {-20}},
        {"TextEdit", true, 6, 0x5201, {20}},
        {"TextEdit", false, 5, 0x5201, {20}},
        {"Adobe Premiere Pro", true, 5, 0x5201, {-4}},
        {"Adobe Premiere Pro", true, 6, 0x5201, {4}},
        {"TextEdit", true, 5, 0x520C, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.front) + " code " + std::to_string(c.code) + " pid " + std::to_string(c.productId));
        TearDown();
        SetUp();
        workspace.setFrontApplicationName(QString::fromUtf8(c.front));
        sink.setNaturalScrolling(c.natural);
        // Unlike the button functions, a wheel function goes to one product only. If this second
        // tablet answered too, each list would hold two entries.
        addTablet(0x5202, 0x10, 19200, 10800);
        pen(0xA0, 100, 100); // the application's class is taken when the pen comes in
        mouse(c.code, true, c.productId);
        mouse(c.code, false, c.productId);
        std::vector<int> wheel1;
        for (const auto &s : scrolls()) {
            wheel1.push_back(s.wheel1);
            EXPECT_EQ(s.wheel2, 0);
        }
        EXPECT_EQ(wheel1, c.wheel1);
    }
}

TEST_F(ButtonsTest, ScrollingWithThePenFollowsItsMoves)
{
    sink.setNaturalScrolling(false);
    pen(0xA0, 100, 100);
    // The hover before this gives the first scroll its starting point, y = 100.
    mouse(11, true);
    pen(0xA0, 100, 110); // 10 points down: 40 lines up, twice as pixels
    pen(0xA0, 120, 110); // no vertical change: nothing
    // Five points up make 20 lines, or 40 as pixels, with the sign opposite to the first scroll.
    pen(0xA0, 120, 105);
    mouse(11, false);
    // The function has been released, so this move must add no third entry.
    pen(0xA0, 120, 100);
    std::vector<std::pair<int, int>> seen;
    for (const auto &s : scrolls())
        seen.push_back({s.wheel1, s.wheel2});
    const std::vector<std::pair<int, int>> expected = {{-80, 0}, {40, 0}};
    EXPECT_EQ(seen, expected);
}

TEST_F(ButtonsTest, ClickLockHoldsTheLeftButtonUntilItsSecondPress)
{
    pen(0xA0, 100, 100);
    mouse(7, true);
    // The first release leaves the button down; that is what makes it a lock.
    mouse(7, false);
    ASSERT_EQ(ofType(platform::kEventLeftMouseDown).size(), 1u);
    EXPECT_TRUE(ofType(platform::kEventLeftMouseUp).empty());
    // While locked, the pen drags the held button.
    pen(0xA0, 120, 100);
    EXPECT_FALSE(ofType(platform::kEventLeftMouseDragged).empty());
    EXPECT_TRUE(ofType(platform::kEventLeftMouseUp).empty());

    mouse(7, true);
    EXPECT_EQ(ofType(platform::kEventLeftMouseUp).size(), 1u);
    // The button goes up on the second press, but the locks are checked only after this release,
    // when both halves of the second click have been handled.
    mouse(7, false);
    EXPECT_EQ(g_mouse_click_lock, 0);
    EXPECT_EQ(g_signal_click_lock, 0);
    EXPECT_EQ(g_clear_limit, 0);
    EXPECT_EQ(g_MouseClickStatus, 0);
    EXPECT_EQ(tablet->m_MouseFunction, 0);
    // Unlocked: moves are moves again.
    const size_t drags = ofType(platform::kEventLeftMouseDragged).size();
    pen(0xA0, 140, 100);
    EXPECT_EQ(ofType(platform::kEventLeftMouseDragged).size(), drags);
}

TEST_F(ButtonsTest, LeavingWhileTheClickLockHoldsReleasesTheButton)
{
    pen(0xA0, 100, 100);
    mouse(7, true);
    mouse(7, false);
    // The pen leaves without a second press of the lock. The driver has to release the button
    // itself, or the system would keep it held with no pen there to let it go.
    pen(0xC0, 0, 0);
    EXPECT_EQ(ofType(platform::kEventLeftMouseUp).size(), 1u);
    EXPECT_EQ(g_MouseClickStatus, 0);
    EXPECT_EQ(g_mouse_click_lock, 0);
}

TEST_F(ButtonsTest, RemovingTheDeviceReleasesWhatItsFunctionsHold)
{
    // RemoveDevice is given this id, so the tablet needs one that the test knows.
    tablet->m_ServiceID = 4242;
    pen(0xA0, 100, 100);
    mouse(7, true);
    mouse(7, false);
    // Two buttons are now held by different means, the left by the lock and the right by its
    // function, and the removal has to release both.
    mouse(2, true);
    ASSERT_TRUE(CTablet::RemoveDevice(4242));
    EXPECT_EQ(ofType(platform::kEventLeftMouseUp).size(), 1u);
    EXPECT_EQ(ofType(platform::kEventRightMouseUp).size(), 1u);
    EXPECT_EQ(g_MouseClickStatus, 0);
    EXPECT_EQ(g_mouse_click_lock, 0);
    EXPECT_EQ(g_RightButtonDown, 0);
}

TEST_F(ButtonsTest, TheLeftFunctionPressesFromTheQueueAndItsReleaseNeverOvertakesIt)
{
    for (bool radial : {false, true}) {
        SCOPED_TRACE(radial ? "radial menu open" : "no radial menu");
        TearDown();
        SetUp();
        // The function reaches both devices; the click must still be one.
        CTablet *second = addTablet(0x5202, 0x10, 19200, 10800);
        tablet->m_RadialMenuOpen = second->m_RadialMenuOpen = radial;
        mouse(1, true);
        // One queued press per device, though only one of them may end up as a click.
        ASSERT_EQ(scheduled.size(), 2u);
        EXPECT_EQ(scheduled[0].first, radial ? 300 : 0);
        EXPECT_TRUE(sink.mouseEvents().empty()) << "the press waits for the queue";
        // The release cannot post before its press, so it has to be remembered until the queue
        // runs; otherwise the late press would leave the button held.
        mouse(1, false); // arrives before the presses ran
        EXPECT_TRUE(sink.mouseEvents().empty());
        runScheduled();
        std::vector<uint32_t> types;
        for (const MouseEvent &e : sink.mouseEvents())
            types.push_back(e.type);
        // Two presses and two releases went in, one of each comes out.
        EXPECT_EQ(types, (std::vector<uint32_t>{1, 2}));
        EXPECT_EQ(tablet->m_MouseFunction, 0);
        EXPECT_EQ(second->m_MouseFunction, 0);
        EXPECT_EQ(g_MouseClickStatus, 0);
        EXPECT_EQ(tablet->m_EventPort->m_LeftDown, 0);
        EXPECT_EQ(second->m_EventPort->m_LeftDown, 0);
    }
}

TEST_F(ButtonsTest, ADelayedLeftPressOfARemovedDeviceNeitherRunsNorHoldsBackOthers)
{
    tablet->m_ServiceID = 4243;
    CTablet *second = addTablet(0x5202, 0x10, 19200, 10800);
    tablet->m_RadialMenuOpen = second->m_RadialMenuOpen = 1;
    mouse(1, true);
    mouse(1, false);
    // The removed device's press is still in the queue, and so is the release that was waiting for
    // it.
    ASSERT_TRUE(CTablet::RemoveDevice(4243));
    runScheduled();
    // The second run picks up anything the first one scheduled, since runScheduled leaves new work
    // for the next call.
    runScheduled();
    std::vector<uint32_t> types;
    for (const MouseEvent &e : sink.mouseEvents())
        types.push_back(e.type);
    EXPECT_EQ(types, (std::vector<uint32_t>{1, 2})) << "the second device's click, once";
    EXPECT_EQ(second->m_PendingLeftReleases, 0);
}

TEST_F(ButtonsTest, ModeCodesSetTheirMembers)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<int, bool>> codes;
        // Reads the member as an int, so that members of the tablet, of its event port and the
        // static eraser flag fit one table.
        std::function<int(const CTablet &)> member;
        int expected;
    };
    // Display codes count from 48: 49 gives entry 1 and 57 entry 9. The rows for ignored codes
    // first select entry 2, so an unchanged index can be told from a cleared one. The row for 57
    // sends a release, which shows that the state does not matter there.
    const Case cases[] = {
        {"13 forwards reports", {{13, true}}, [](const CTablet &t) { return t.m_ForwardReports; }, 1},
        {"14 switches the area", {{14, true}, {14, false}}, [](const CTablet &t) { return t.m_VirtualArea; }, 0},
        {"17 sets the large pen's eraser mode", {{16, true}, {17, false}}, [](const CTablet &t) { return t.m_EraserMode[0]; }, 1},
        {"34 sets the thin pen's eraser mode", {{34, true}}, [](const CTablet &t) { return t.m_EraserMode[1]; }, 2},
        {"15 with both eraser modes set changes nothing", {{15, true}}, [](const CTablet &) { return int(CEventPort::m_Eraser); }, 0},
        {"15 with one eraser mode 0 sets the eraser", {{32, true}, {15, true}}, [](const CTablet &) { return int(CEventPort::m_Eraser); }, 1},
        {"35 rotates", {{35, true}}, [](const CTablet &t) { return t.m_Rotated; }, 1},
        {"49 selects display entry 1", {{49, true}}, [](const CTablet &t) { return t.m_ScreenIndex; }, 1},
        {"57 selects entry 9", {{57, false}}, [](const CTablet &t) { return t.m_ScreenIndex; }, 9},
        {"58 is past the table and ignored", {{50, true}, {58, true}}, [](const CTablet &t) { return t.m_ScreenIndex; }, 2},
        {"19 names no display and is ignored", {{50, true}, {19, true}}, [](const CTablet &t) { return t.m_ScreenIndex; }, 2},
        {"8 blocks moves until released", {{8, true}}, [](const CTablet &t) { return int(t.m_EventPort->m_MoveBlocked); }, 1},
        {"9 sets the work area with the pen", {{9, true}}, [](const CTablet &t) { return t.m_PenWorkArea; }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Goes straight to the tablet, without the notification and its choice of device by
        // product id.
        for (auto [code, state] : c.codes)
            tablet->SendMacMouseEvent(code, state);
        EXPECT_EQ(c.member(*tablet), c.expected);
    }
}

TEST_F(ButtonsTest, PenModesTakeTheSpeedWhileTheModeIsOn)
{
    tagTabletConfig modes;
    modes.ProductId = 0x5201;
    modes.LargePen_RelativeCoords = 1;
    modes.LargePen_Speed = 5;
    modes.ThinPen_Speed = 7; // the thin pen's mode is off: its speed is not taken
    modes.fKX = modes.fKY = modes.fXLC = modes.fYLC = 1.f;
    command(test::kTbFPenModes, encodeTabletConfig(modes));
    EXPECT_EQ(tablet->m_RelativeMode[0], 1);
    EXPECT_EQ(tablet->m_RelativeSpeed[0], 5);
    EXPECT_EQ(tablet->m_RelativeSpeed[1], 0);
    EXPECT_EQ(tablet->m_RelativeRestart, 1);
    EXPECT_EQ(tablet->m_CalibrationOn, 0);

    // Cleared by hand, so that a restart wrongly asked for by the next command would be seen.
    tablet->m_RelativeRestart = 0;
    modes.LargePen_Speed = 9;
    // One factor stays at 1, so calibration comes on without all four having changed.
    modes.fKY = modes.fXLC = modes.fYLC = 0.9f;
    modes.PenOffSet = 1;
    modes.PenOffSetX = -4;
    modes.PenOffSetY = 6;
    command(test::kTbFPenModes, encodeTabletConfig(modes));
    EXPECT_EQ(tablet->m_RelativeSpeed[0], 9);
    EXPECT_EQ(tablet->m_RelativeRestart, 0) << "the mode did not change";
    EXPECT_EQ(tablet->m_CalibrationOn, 1);
    EXPECT_EQ(tablet->m_PenOffSetX, -4);
    EXPECT_EQ(tablet->m_PenOffSetY, 6);

    // Offset off keeps the last values.
    modes.PenOffSet = 0;
    // A zero sent along with the switch turned off must not overwrite the stored -4.
    modes.PenOffSetX = 0;
    command(test::kTbFPenModes, encodeTabletConfig(modes));
    EXPECT_EQ(tablet->m_PenOffSet, 0);
    EXPECT_EQ(tablet->m_PenOffSetX, -4);
}

TEST_F(ButtonsTest, TheAreaSwitchRectangleIsKeptLeftOfAPenDisplaysOwnScreen)
{
    // A second display at x = 1920 holds the pen display's screen.
    displays.setLayout({platform::TestDisplays::display(1, 0, 0, 1920, 1080),
                        platform::TestDisplays::display(2, 1920, 0, 1920, 1080)});
    CTablet *display = addTablet(0x520C, '2', 19200, 10800);
    ASSERT_EQ(display->m_DisplayIndex, 1);
    ASSERT_EQ(display->m_DisplayArea.x, 1920);
    tagTabletConfig modes;
    modes.ProductId = 0x520C;
    modes.TX = 1000; // left of the pen display's screen: not taken
    modes.TW = 200;
    // Captures modes by reference and encodes it anew at each call, so the second call carries the
    // changed TX.
    auto bytes = [&] {
        TabletConfigBytes b{};
        encodeTabletConfig(modes, b.data());
        return b;
    };
    display->SendPenMouseMode(bytes());
    // Width 0 means no rectangle was taken: x = 1000 lies left of the screen's edge at 1920.
    EXPECT_EQ(display->m_VirtualRect.width, 0);
    modes.TX = 2000;
    display->SendPenMouseMode(bytes());
    // The rectangle keeps desktop coordinates; measured from the display's own edge it would be
    // 80.
    EXPECT_EQ(display->m_VirtualRect.x, 2000);
    EXPECT_EQ(display->m_VirtualRect.width, 200);
}
