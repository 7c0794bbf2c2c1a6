// The pen path's events as a virtual pen gives them to the kernel, event by
// event, and the frames a report makes.

#include "platform/PenTranslation.h"
#include "platform/TestDisplays.h"
#include "platform/TestVirtualPen.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

using namespace quill::platform;

namespace {

MouseEvent proximity(double x, double y, bool enter, bool eraser = false)
{
    MouseEvent e;
    e.type = kEventTabletProximity;
    e.subtype = kSubtypeTabletProximity;
    e.x = x;
    e.y = y;
    e.proximity.enterProximity = enter ? 1 : 0;
    e.proximity.pointerType = eraser ? 3 : 1;
    return e;
}

// A Core Graphics event with tablet fields, as the pen path posts moves and
// presses: pressure 0..1, tilt in degrees.
MouseEvent pen(uint32_t type, double x, double y, double pressure = 0, double tiltX = 0, double tiltY = 0)
{
    MouseEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.subtype = kSubtypeTabletPoint;
    e.tablet.pressure = int32_t(pressure * 65535);
    e.tablet.tiltX = tiltX / 60.0;
    e.tablet.tiltY = tiltY / 60.0;
    return e;
}

struct Translated
{
    std::vector<EvdevEvent> events;
    bool alone = true;

    // The value of the last event with this type and code; -999 when none.
    int32_t value(uint16_t type, uint16_t code) const
    {
        int32_t v = -999;
        for (const EvdevEvent &e : events)
            if (e.type == type && e.code == code)
                v = e.value;
        return v;
    }
};

Translated translate(std::initializer_list<MouseEvent> events, PenState &state, const PenAxes &axes = PenAxes())
{
    Translated t;
    for (const MouseEvent &e : events) {
        EvdevEvents out;
        t.alone = translatePenEvent(e, axes, state, out);
        t.events.insert(t.events.end(), out.events, out.events + out.count);
    }
    return t;
}

} // namespace

TEST(PenTranslation, EventsBecomeTheAxesAndButtonsOfAPen)
{
    constexpr int32_t kCentre = PenAxes::kMaxPosition / 2;
    PenState state;
    // A hover at the centre of the one 1920x1080 display.
    Translated t = translate({proximity(960, 540, true), pen(kEventMouseMoved, 960, 540)}, state);
    EXPECT_NEAR(t.value(EV_ABS, ABS_X), kCentre, 1);
    EXPECT_NEAR(t.value(EV_ABS, ABS_Y), kCentre, 1);
    EXPECT_EQ(t.value(EV_KEY, BTN_TOOL_PEN), 1);
    EXPECT_EQ(t.value(EV_KEY, BTN_TOUCH), -999) << "no touch while hovering";
    EXPECT_EQ(t.value(EV_ABS, ABS_DISTANCE), 1);
    EXPECT_TRUE(t.alone);

    // Pressure without the driver's press (the tip's click turned off) is no
    // touch: the desktop would make one of any pressure.
    t = translate({pen(kEventMouseMoved, 960, 540, 0.5)}, state);
    EXPECT_EQ(t.value(EV_ABS, ABS_PRESSURE), -999);
    EXPECT_EQ(state.pressure, 0);

    // A touch at half pressure with the pen tilted 30 degrees right, 15 up.
    t = translate({pen(kEventLeftMouseDown, 960, 540, 0.5, 30, -15)}, state);
    EXPECT_EQ(t.value(EV_KEY, BTN_TOUCH), 1);
    // Half the driver's pressure, above libinput's tip threshold (410).
    EXPECT_NEAR(t.value(EV_ABS, ABS_PRESSURE), 410 + (8191 / 2) * (8191 - 410) / 8191, 1);
    EXPECT_EQ(t.value(EV_ABS, ABS_TILT_X), 30);
    EXPECT_EQ(t.value(EV_ABS, ABS_TILT_Y), -15);
    EXPECT_EQ(t.value(EV_ABS, ABS_DISTANCE), 0);
    EXPECT_EQ(t.value(EV_ABS, ABS_X), -999) << "an unchanged axis is not sent again";
    EXPECT_TRUE(t.alone);

    // A drag to the right edge at full pressure.
    t = translate({pen(kEventLeftMouseDragged, 1920, 540, 1.0, 30, -15)}, state);
    EXPECT_EQ(t.value(EV_ABS, ABS_X), PenAxes::kMaxPosition);
    EXPECT_EQ(t.value(EV_ABS, ABS_PRESSURE), 8191);
    EXPECT_EQ(t.value(EV_ABS, ABS_TILT_X), -999);

    // The barrel buttons' presses: middle and right.
    t = translate({pen(kEventOtherMouseDown, 1920, 540, 1.0, 30, -15)}, state);
    EXPECT_EQ(t.value(EV_KEY, BTN_STYLUS), 1);
    t = translate({pen(kEventRightMouseDown, 1920, 540, 1.0, 30, -15)}, state);
    EXPECT_EQ(t.value(EV_KEY, BTN_STYLUS2), 1);
    // A release leaves the pen and goes the other ways as well.
    t = translate({pen(kEventRightMouseUp, 1920, 540, 1.0, 30, -15)}, state);
    EXPECT_EQ(t.value(EV_KEY, BTN_STYLUS2), 0);
    EXPECT_FALSE(t.alone);

    // Leaving releases everything the pen holds and the tool.
    t = translate({proximity(1920, 540, false)}, state);
    EXPECT_EQ(t.value(EV_KEY, BTN_TOOL_PEN), 0);
    EXPECT_EQ(t.value(EV_KEY, BTN_TOUCH), 0);
    EXPECT_EQ(t.value(EV_KEY, BTN_STYLUS), 0);
    EXPECT_EQ(t.value(EV_ABS, ABS_PRESSURE), 0);
    EXPECT_FALSE(state.inProximity);

    // Out of proximity the pen carries nothing: a mouse function's events go
    // the other ways.
    t = translate({pen(kEventMouseMoved, 10, 10)}, state);
    EXPECT_TRUE(t.events.empty());
    EXPECT_FALSE(t.alone);
}

TEST(PenTranslation, PressureIsWrittenAsLibinputReadsIt)
{
    // libinput puts the tip down above 5 % of the axis: 409 of 8191.
    struct Row
    {
        int32_t max;
        int32_t threshold;
    };
    for (const Row &r : {Row{8191, 410}, Row{2047, 103}, Row{100, 6}, Row{1, 1}}) {
        SCOPED_TRACE(r.max);
        EXPECT_EQ(tipPressureThreshold(r.max), r.threshold);
        EXPECT_GT(double(tipPressureThreshold(r.max)), r.max * 0.05);
        EXPECT_EQ(tipPressure(0, r.max), r.threshold) << "the lightest touch lands";
        EXPECT_EQ(tipPressure(r.max, r.max), r.max) << "full pressure is the axis' top";
        for (int32_t p = 1; p <= r.max; p += std::max(1, r.max / 97))
            EXPECT_GE(tipPressure(p, r.max), tipPressure(p - 1, r.max)) << "the curve keeps its order at " << p;
    }

    // Through the pen: the tip down at the lowest driver pressure writes just
    // above 5 % of the range, full pressure the maximum, the tip up 0.
    PenState state;
    translate({proximity(960, 540, true)}, state);
    Translated t = translate({pen(kEventLeftMouseDown, 960, 540, 0)}, state);
    EXPECT_EQ(t.value(EV_KEY, BTN_TOUCH), 1);
    EXPECT_EQ(t.value(EV_ABS, ABS_PRESSURE), 410);
    t = translate({pen(kEventLeftMouseDragged, 961, 540, 1.0)}, state);
    EXPECT_EQ(t.value(EV_ABS, ABS_PRESSURE), 8191);
    t = translate({pen(kEventLeftMouseUp, 962, 540, 0)}, state);
    EXPECT_EQ(t.value(EV_KEY, BTN_TOUCH), 0);
    EXPECT_EQ(t.value(EV_ABS, ABS_PRESSURE), 0);
    // Hovering stays at 0 whatever the report's pressure says.
    t = translate({pen(kEventMouseMoved, 963, 540, 0.3)}, state);
    EXPECT_EQ(state.pressure, 0);
}

TEST(PenTranslation, TheEraserIsTheRubberTool)
{
    PenState state;
    Translated t = translate({proximity(100, 100, true, true)}, state);
    EXPECT_EQ(t.value(EV_KEY, BTN_TOOL_RUBBER), 1);
    EXPECT_EQ(t.value(EV_KEY, BTN_TOOL_PEN), -999);
    // The eraser mode ending while in range: out as the eraser, in as the pen.
    t = translate({proximity(100, 100, false, true), proximity(100, 100, true, false)}, state);
    ASSERT_GE(t.events.size(), 2u);
    EXPECT_EQ(t.value(EV_KEY, BTN_TOOL_RUBBER), 0);
    EXPECT_EQ(t.value(EV_KEY, BTN_TOOL_PEN), 1);
}

TEST(PenTranslation, PositionCoversTheWholeDesktop)
{
    PenAxes axes;
    axes.desktopWidth = 3840; // two 1920x1080 displays side by side
    PenState state;
    Translated t = translate({proximity(2880, 540, true)}, state, axes);
    EXPECT_GT(t.value(EV_ABS, ABS_X), PenAxes::kMaxPosition / 2) << "the second display is the right half";
    EXPECT_NEAR(t.value(EV_ABS, ABS_X), PenAxes::kMaxPosition * 3 / 4, 1);
    // Beyond the desktop the axis stops at its ends.
    t = translate({pen(kEventMouseMoved, -50, 5000)}, state, axes);
    EXPECT_EQ(t.value(EV_ABS, ABS_X), 0);
    EXPECT_EQ(t.value(EV_ABS, ABS_Y), PenAxes::kMaxPosition);

    TestDisplays displays({TestDisplays::display(1, 0, 0, 1920, 1080),
                           TestDisplays::display(2, 1920, -200, 2560, 1440)});
    setDisplays(&displays);
    PenAxes fromDisplays;
    desktopOfDisplays(fromDisplays);
    setDisplays(nullptr);
    EXPECT_EQ(fromDisplays.desktopX, 0);
    EXPECT_EQ(fromDisplays.desktopY, -200);
    EXPECT_EQ(fromDisplays.desktopWidth, 4480);
    EXPECT_EQ(fromDisplays.desktopHeight, 1440);
}

TEST(PenTranslation, HidRecordsCarryTheirTiltScaled)
{
    PenState state;
    translate({proximity(0, 0, true)}, state);
    MouseEvent e = pen(kEventMouseMoved, 10, 10);
    e.path = EventPath::Hid;
    e.tablet.tiltX = 30 * 32767 / 60;
    e.tablet.tiltY = -60 * 32767 / 60;
    const Translated t = translate({e}, state);
    EXPECT_EQ(t.value(EV_ABS, ABS_TILT_X), 30);
    EXPECT_EQ(t.value(EV_ABS, ABS_TILT_Y), -60);
}

TEST(PenTranslation, OneReportIsOneFrame)
{
    TestVirtualPen device(VirtualPenSpec{});
    device.beginReport();
    EXPECT_TRUE(device.post(proximity(960, 540, true)));
    EXPECT_TRUE(device.post(pen(kEventMouseMoved, 961, 540)));
    EXPECT_TRUE(device.post(pen(kEventLeftMouseDown, 961, 540, 0.5)));
    device.endReport();
    ASSERT_EQ(device.frames().size(), 1u);
    const std::vector<EvdevEvent> &frame = device.frames()[0];
    int syncs = 0;
    for (const EvdevEvent &e : frame)
        syncs += e.type == EV_SYN;
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(frame.back().type, EV_SYN);
    EXPECT_EQ(frame.back().code, SYN_REPORT);

    // A report that changes nothing writes nothing.
    device.beginReport();
    device.post(pen(kEventLeftMouseDragged, 961, 540, 0.5));
    device.endReport();
    EXPECT_EQ(device.frames().size(), 1u);

    // A press outside a report is a mouse function's: not the pen's.
    EXPECT_FALSE(device.post(pen(kEventRightMouseDown, 961, 540, 0.5)));
    // A release outside a report is a frame of its own.
    EXPECT_FALSE(device.post(pen(kEventLeftMouseUp, 961, 540, 0)));
    ASSERT_EQ(device.frames().size(), 2u);
    EXPECT_EQ(device.frames()[1].back().code, SYN_REPORT);
    EXPECT_FALSE(device.state().touch);
}
