// The real uinput devices, built through libevdev against an emulated
// /dev/uinput: the virtual pen's and the keyboard and pointer's capability
// bits, and the events that a stroke, a chord, a scroll and a key write.

#include "EmulatedHidDevice.h"
#include "EmulatedUinput.h"

#include "driver/CHotCellHotKey.h"
#include "platform/SystemEventSink.h"
#include "platform/TestDisplays.h"
#include "platform/VirtualInput.h"
#include "platform/VirtualPen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quill;
using test::EmulatedUinput;

namespace {

// Runs the code that makes virtual input devices against a fake kernel device and checks what that
// device recorded. The fixture builds the emulated kernel, then the emulated uinput on top of it,
// and points QUILLMERE_UINPUT there before a test makes a device. Tests then create a pen, a
// keyboard and pointer pair or a system sink, post events into it and read the result back as text
// through events(). Event sink and displays are process-wide settings, so a test unhooks its local
// objects before they go out of scope.
class UinputDevices : public ::testing::Test
{
protected:
    // A skip or a failed assertion here keeps the test body from running, but GoogleTest still
    // calls TearDown(), which must therefore cope with members that were never set.
    void SetUp() override
    {
        if (!test::EmulatedKernel::available())
            GTEST_SKIP() << "umockdev's preload library is not active (run under umockdev-wrapper): no emulated uinput";
        kernel = std::make_unique<test::EmulatedKernel>();
        if (!kernel->isWorking())
            GTEST_SKIP() << "umockdev's test bed does not redirect /dev here: no emulated uinput";
        uinput = std::make_unique<EmulatedUinput>(*kernel);
        ASSERT_TRUE(uinput->isAttached());
        // The old value is saved before it is overwritten, and the new one must be in place before
        // a test creates its first device.
        m_old = qgetenv("QUILLMERE_UINPUT");
        qputenv("QUILLMERE_UINPUT", "/dev/uinput");
    }
    void TearDown() override
    {
        // After a skip there is no uinput and the variable was not touched, so there is nothing to
        // put back.
        if (uinput)
            qputenv("QUILLMERE_UINPUT", m_old);
        // A failed ASSERT leaves a test before its own unhooking; without this the global would
        // still point at a sink that died with the test's stack.
        platform::setEventSink(nullptr);
        // The emulated uinput was built on the kernel, so it goes first.
        uinput.reset();
        kernel.reset();
    }

    // The events of the device `index` (the last by default) as "KEY 29 1",
    // "SYN", ...
    std::vector<std::string> events(int index = -1) const
    {
        std::vector<std::string> out;
        // A local copy keeps the records alive for the whole loop.
        const auto devices = uinput->devices();
        // An index past the end gives an empty list, just like a device that wrote nothing, so a
        // test that expects silence has to check the number of devices first.
        if (devices.empty() || index >= int(devices.size()))
            return out;
        for (const input_event &e : devices[index < 0 ? devices.size() - 1 : size_t(index)].events) {
            switch (e.type) {
            // Code and value are left out: the tests care where a frame ends, not which kind of
            // sync ended it.
            case EV_SYN: out.push_back("SYN"); break;
            case EV_KEY: out.push_back("KEY " + std::to_string(e.code) + " " + std::to_string(e.value)); break;
            case EV_REL: out.push_back("REL " + std::to_string(e.code) + " " + std::to_string(e.value)); break;
            case EV_ABS: out.push_back("ABS " + std::to_string(e.code) + " " + std::to_string(e.value)); break;
            default: out.push_back("?"); break;
            }
        }
        return out;
    }

    // Spelled exactly as events() spells a key, so the two compare as strings: code 29 pressed is
    // "KEY 29 1".
    static std::string key(int code, int value) { return "KEY " + std::to_string(code) + " " + std::to_string(value); }

    std::unique_ptr<test::EmulatedKernel> kernel;
    std::unique_ptr<EmulatedUinput> uinput;

private:
    QByteArray m_old;
};

// A pen coming into range or leaving it. Both directions carry the same pointerType, for which the
// stroke test expects BTN_TOOL_PEN.
platform::MouseEvent proximity(double x, double y, bool enter)
{
    platform::MouseEvent e;
    e.type = platform::kEventTabletProximity;
    e.subtype = platform::kSubtypeTabletProximity;
    e.x = x;
    e.y = y;
    e.proximity.enterProximity = enter ? 1 : 0;
    e.proximity.pointerType = 1;
    return e;
}

// A mouse event marked as a tablet point. Pressure runs from 0 to 1 and is stored as 0 to 65535
// with the fraction cut off, so 0.5 becomes 32767.
platform::MouseEvent penAt(uint32_t type, double x, double y, double pressure)
{
    platform::MouseEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.subtype = platform::kSubtypeTabletPoint;
    e.tablet.pressure = int32_t(pressure * 65535);
    return e;
}

} // namespace

TEST_F(UinputDevices, ThePenCarriesThePensBits)
{
    platform::VirtualPenSpec spec;
    spec.name = "Quillmere Pen Display";
    spec.vendorId = 0x28BD;
    spec.productId = 0x520C;
    spec.direct = true;
    spec.maxPressure = 8191;
    std::unique_ptr<platform::VirtualPen> pen = platform::createVirtualPen(spec);
    ASSERT_TRUE(pen);
    // A copy taken at creation: it does not follow the stroke below, so later checks ask uinput
    // again.
    const auto devices = uinput->devices();
    ASSERT_EQ(devices.size(), 1u);
    const EmulatedUinput::Device &d = devices[0];
    EXPECT_TRUE(d.created);
    EXPECT_EQ(d.name(), "Quillmere Pen Display");
    EXPECT_EQ(d.setup.id.bustype, BUS_VIRTUAL);
    for (int code : {BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_TOUCH, BTN_STYLUS, BTN_STYLUS2})
        EXPECT_TRUE(d.has(EV_KEY, code)) << code;
    for (int code : {ABS_X, ABS_Y, ABS_PRESSURE, ABS_TILT_X, ABS_TILT_Y, ABS_DISTANCE}) {
        EXPECT_TRUE(d.has(EV_ABS, code)) << code;
        EXPECT_TRUE(d.axes.count(code)) << "UI_ABS_SETUP for " << code;
    }
    // Resolution is in units per millimetre; libinput works out a tablet's physical size from it.
    EXPECT_GT(d.axes.at(ABS_X).resolution, 0);
    EXPECT_GT(d.axes.at(ABS_Y).resolution, 0);
    EXPECT_EQ(d.axes.at(ABS_X).maximum, platform::PenAxes::kMaxPosition);
    EXPECT_EQ(d.axes.at(ABS_PRESSURE).maximum, 8191);
    EXPECT_EQ(d.axes.at(ABS_TILT_X).minimum, -platform::PenAxes::kMaxTilt);
    EXPECT_TRUE(d.properties.count(INPUT_PROP_DIRECT)) << "a pen display's pen is on the screen";
    EXPECT_FALSE(d.types.count(EV_REL));

    // A stroke: one frame per report.
    pen->beginReport();
    pen->post(proximity(960, 540, true));
    pen->endReport();
    pen->beginReport();
    // Pressed with zero pressure on purpose, to see that contact is still reported with a usable
    // pressure.
    pen->post(penAt(platform::kEventLeftMouseDown, 961, 540, 0));
    pen->endReport();
    pen->beginReport();
    pen->post(penAt(platform::kEventLeftMouseDragged, 962, 540, 1.0));
    pen->endReport();
    pen->beginReport();
    pen->post(proximity(962, 540, false));
    pen->endReport();
    const std::vector<std::string> written = events();
    // Starts with one open frame; each SYN closes it and opens the next. Four reports thus leave
    // five entries, the last one empty, which is dropped before counting.
    std::vector<std::vector<std::string>> frames(1);
    for (const std::string &e : written) {
        frames.back().push_back(e);
        if (e == "SYN")
            frames.emplace_back();
    }
    frames.pop_back();
    ASSERT_EQ(frames.size(), 4u) << testing::PrintToString(written);
    EXPECT_EQ(frames[0].back(), "SYN");
    EXPECT_NE(std::find(frames[0].begin(), frames[0].end(), key(BTN_TOOL_PEN, 1)), frames[0].end());
    EXPECT_NE(std::find(frames[1].begin(), frames[1].end(), key(BTN_TOUCH, 1)), frames[1].end());
    // 5 % of 8191 is 409.55, so 410 is the first whole value above it.
    EXPECT_NE(std::find(frames[1].begin(), frames[1].end(), "ABS " + std::to_string(ABS_PRESSURE) + " 410"),
              frames[1].end())
        << "the lightest touch is just above libinput's 5 %";
    EXPECT_NE(std::find(frames[2].begin(), frames[2].end(), "ABS " + std::to_string(ABS_PRESSURE) + " 8191"),
              frames[2].end());
    // No button-up was posted before the pen left, so leaving alone must both lift the tool and
    // bring the pressure back to 0.
    EXPECT_NE(std::find(frames[3].begin(), frames[3].end(), key(BTN_TOOL_PEN, 0)), frames[3].end());
    EXPECT_NE(std::find(frames[3].begin(), frames[3].end(), "ABS " + std::to_string(ABS_PRESSURE) + " 0"),
              frames[3].end());

    // Destroying the object destroys the device, but its record stays in the list; the next pen is
    // therefore device 1.
    pen.reset();
    EXPECT_TRUE(uinput->devices()[0].destroyed);

    // A pen tablet's pen is not direct.
    spec.direct = false;
    pen = platform::createVirtualPen(spec);
    ASSERT_TRUE(pen);
    ASSERT_EQ(uinput->devices().size(), 2u);
    EXPECT_FALSE(uinput->devices()[1].properties.count(INPUT_PROP_DIRECT));
}

TEST_F(UinputDevices, TheKeyboardAndPointerCarryTheKeyTableButtonsAndWheels)
{
    std::unique_ptr<platform::VirtualInput> input = platform::createVirtualInput("Quillmere keyboard and pointer");
    ASSERT_TRUE(input);
    const auto devices = uinput->devices();
    // The other tests rely on this order: events(0) reads the absolute pointer, and events()
    // without an index the keyboard.
    ASSERT_EQ(devices.size(), 2u) << "the absolute pointer, then the keyboard and relative pointer";
    const EmulatedUinput::Device &d = devices[1];
    EXPECT_TRUE(d.created);
    EXPECT_EQ(d.name(), "Quillmere keyboard and pointer");
    for (int code : {KEY_A, KEY_C, KEY_Q, KEY_ESC, KEY_ENTER, KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_LEFTMETA, KEY_LEFTALT,
                     KEY_LEFTSHIFT, KEY_TAB, KEY_F1, KEY_F20, KEY_KP0, KEY_UP, KEY_VOLUMEUP, KEY_VOLUMEDOWN, KEY_MUTE,
                     KEY_PLAYPAUSE, KEY_NEXTSONG, KEY_BRIGHTNESSUP})
        EXPECT_TRUE(d.has(EV_KEY, code)) << code;
    for (int code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA})
        EXPECT_TRUE(d.has(EV_KEY, code)) << code;
    for (int code : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
        EXPECT_TRUE(d.has(EV_REL, code)) << code;
    EXPECT_FALSE(d.types.count(EV_ABS)) << "a relative pointer";
    EXPECT_TRUE(d.axes.empty());

    // What libinput takes for an absolute pointer: X and Y, the mouse
    // buttons, no pen tool or touch, nothing relative.
    const EmulatedUinput::Device &a = devices[0];
    EXPECT_TRUE(a.created);
    EXPECT_EQ(a.name(), "Quillmere keyboard and pointer (placing)");
    for (int code : {ABS_X, ABS_Y}) {
        EXPECT_TRUE(a.has(EV_ABS, code)) << code;
        ASSERT_TRUE(a.axes.count(code)) << "UI_ABS_SETUP for " << code;
        EXPECT_EQ(a.axes.at(code).minimum, 0);
        // The axis counts from 0, so its highest value is one less than the number of steps.
        EXPECT_EQ(a.axes.at(code).maximum, platform::VirtualInput::kAbsoluteRange - 1);
    }
    for (int code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA})
        EXPECT_TRUE(a.has(EV_KEY, code)) << code;
    for (int code : {BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_TOUCH, BTN_STYLUS, KEY_A})
        EXPECT_FALSE(a.has(EV_KEY, code)) << code;
    EXPECT_FALSE(a.types.count(EV_REL));
    EXPECT_FALSE(a.properties.count(INPUT_PROP_DIRECT));

    input.reset();
    for (const EmulatedUinput::Device &gone : uinput->devices())
        EXPECT_TRUE(gone.destroyed);
}

TEST_F(UinputDevices, APlacedClickLandsOnItsPixelThroughTheAbsolutePointer)
{
    // Two displays side by side: 1920 + 1280 pixels wide.
    platform::TestDisplays displays;
    // Together they span 3200 by 1080: the widths add up, and the height is that of the taller
    // display.
    displays.setLayout({platform::DisplayRecord{{1, 0, 0, 1920, 1080, 0, true, true}, {}, {}, {}},
                        platform::DisplayRecord{{2, 1920, 0, 1280, 1024, 0, false, true}, {}, {}, {}}});
    platform::setDisplays(&displays);
    {
        // The inner block ends the sink's life while the displays it places on are still set.
        platform::SystemEventSink sink(QString(), false);
        platform::setEventSink(&sink);
        ASSERT_EQ(uinput->devices().size(), 2u);
        uinput->clearEvents();

        platform::MouseEvent click;
        click.type = platform::kEventLeftMouseDown;
        // This point is on the second display, 580 pixels from its left edge, so scaling by the
        // first display alone would show.
        click.x = 2500;
        click.y = 700;
        sink.postMouse(click);
        click.type = platform::kEventLeftMouseUp;
        sink.postMouse(click);
        // Each event is placed (the user's mouse may have moved the pointer
        // in between), then its button follows on the same device.
        const std::vector<std::string> placed = events(0);
        // Five events for the press and five for the release: X, Y, SYN, button, SYN. The second
        // half starts at index 5.
        ASSERT_EQ(placed.size(), 10u) << testing::PrintToString(placed);
        EXPECT_EQ(placed[2], "SYN");
        EXPECT_EQ(placed[3], key(BTN_LEFT, 1));
        EXPECT_EQ(placed[4], "SYN");
        EXPECT_EQ(placed[7], "SYN");
        EXPECT_EQ(placed[8], key(BTN_LEFT, 0));
        EXPECT_TRUE(events(1).empty()) << "nothing relative";
        // libinput scales each value onto the desktop's extent: the pixel.
        const auto devices = uinput->devices();
        for (size_t at : {size_t(0), size_t(5)}) {
            EXPECT_EQ(devices[0].events[at].code, ABS_X);
            // The division drops the fraction, so a value passes from 2500/3200 of the range up
            // to, but not including, 2501/3200. The product is taken in 64 bits so that it cannot
            // overflow an int.
            EXPECT_EQ(int64_t(devices[0].events[at].value) * 3200 / platform::VirtualInput::kAbsoluteRange, 2500);
            EXPECT_EQ(devices[0].events[at + 1].code, ABS_Y);
            EXPECT_EQ(int64_t(devices[0].events[at + 1].value) * 1080 / platform::VirtualInput::kAbsoluteRange, 700);
        }

        // The layout changes: the next placement spans the new extent.
        displays.setLayout({platform::DisplayRecord{{1, 0, 0, 1920, 1080, 0, true, true}, {}, {}, {}}});
        uinput->clearEvents();
        platform::MouseEvent move;
        move.x = 1000;
        move.y = 20;
        sink.postMouse(move);
        const auto after = uinput->devices();
        ASSERT_GE(after[0].events.size(), 2u);
        // Had the old width of 3200 been kept, 1000 would come back as 600.
        EXPECT_EQ(int64_t(after[0].events[0].value) * 1920 / platform::VirtualInput::kAbsoluteRange, 1000);
        platform::setEventSink(nullptr);
    }
    platform::setDisplays(nullptr);
}

TEST_F(UinputDevices, ChordsScrollAndKeysThroughTheSystemSink)
{
    platform::SystemEventSink sink(QString(), false);
    platform::setEventSink(&sink);
    ASSERT_EQ(uinput->devices().size(), 2u) << "the sink made its keyboard and pointer, and the absolute pointer";

    // "Command+C" from a tablet key: the driver's key player plays it.
    driver::CHotCellHotKey player;
    driver::HotCellInfo info;
    // Key 55 is Command and 8 is C in the Mac's key codes; they come out as left Ctrl and C.
    info.kind = 2;
    info.key = 55;
    info.keys[0] = 55;
    info.keys[1] = 8;
    player.SetHotCellInfo(&info);
    player.PlayActionBegin();
    player.PlayActionEnd();
    // The modifier goes down first and comes up last, and each change has a frame of its own, so C
    // is never down without Ctrl.
    EXPECT_EQ(events(), (std::vector<std::string>{key(KEY_LEFTCTRL, 1), "SYN", key(KEY_C, 1), "SYN", key(KEY_C, 0),
                                                  "SYN", key(KEY_LEFTCTRL, 0), "SYN"}));
    uinput->clearEvents();

    // A scroll step is one REL_WHEEL (and its hi-res form).
    platform::ScrollEvent step;
    step.wheel1 = 20;
    sink.postScroll(step);
    const std::vector<std::string> scrolled = events();
    // Matches on the start of the text, whatever the value. The space after the code keeps a
    // longer code with the same first digits from counting.
    EXPECT_EQ(std::count_if(scrolled.begin(), scrolled.end(),
                            [](const std::string &e) { return e.rfind("REL " + std::to_string(REL_WHEEL) + " ", 0) == 0; }),
              1);
    EXPECT_NE(std::find(scrolled.begin(), scrolled.end(), "REL " + std::to_string(REL_WHEEL) + " 1"), scrolled.end());
    uinput->clearEvents();

    // Key 59, the design's Control, is Super.
    sink.postKey(platform::KeyEvent{59, true, 0}, 0);
    // Command already comes out as Ctrl, so Control needs a different key.
    EXPECT_EQ(events(), (std::vector<std::string>{key(KEY_LEFTMETA, 1), "SYN"}));
    uinput->clearEvents();

    // A device that goes away mid-chord: the player lets go of what it holds.
    player.PlayActionBegin();
    // Drops the presses from the record; the keys themselves are still held, and only their
    // release is compared.
    uinput->clearEvents();
    player.ReleaseHeldKeys();
    // The same order as a normal end of the chord: C first, then Ctrl.
    EXPECT_EQ(events(), (std::vector<std::string>{key(KEY_C, 0), "SYN", key(KEY_LEFTCTRL, 0), "SYN"}));
    // The sink is local to this test and must be unhooked before it is destroyed.
    platform::setEventSink(nullptr);
}
