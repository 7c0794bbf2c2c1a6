// The program's uinput keyboard and pointer, event by event: keys by
// position, modifiers from flags, buttons, moves and wheels.

#include "platform/EventLog.h"
#include "platform/MacKeyCodes.h"
#include "platform/SystemEventSink.h"
#include "platform/TestVirtualInput.h"

#include "support/EventLogFile.h"
#include "support/TempEnvironment.h"

#include <QJsonObject>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace quill::platform;

namespace {

// "KEY 29 1", "REL 8 1", "SYN" for each event.
std::vector<std::string> text(const std::vector<EvdevEvent> &events)
{
    std::vector<std::string> out;
    for (const EvdevEvent &e : events) {
        switch (e.type) {
        case EV_SYN: out.push_back("SYN"); break;
        case EV_KEY: out.push_back("KEY " + std::to_string(e.code) + " " + std::to_string(e.value)); break;
        case EV_REL: out.push_back("REL " + std::to_string(e.code) + " " + std::to_string(e.value)); break;
        case EV_ABS: out.push_back("ABS " + std::to_string(e.code) + " " + std::to_string(e.value)); break;
        // An event of an unexpected type still gets a line, so it fails the comparison instead of
        // passing unseen.
        default: out.push_back("? " + std::to_string(e.type)); break;
        }
    }
    return out;
}

// Builds the same line that text() makes from an event, so expectations can be written with the
// evdev constants. The two wordings have to stay alike.
std::string key(int code, int value)
{
    return "KEY " + std::to_string(code) + " " + std::to_string(value);
}

std::string rel(int code, int value)
{
    return "REL " + std::to_string(code) + " " + std::to_string(value);
}

std::string absolute(int code, int value)
{
    return "ABS " + std::to_string(code) + " " + std::to_string(value);
}

using Lines = std::vector<std::string>;

} // namespace

// Codes 55 and 8 come out as left Control and C. Each change of a key is followed by its own SYN,
// which ends the frame, so four calls make eight events.
TEST(VirtualInput, KeysGoByPositionEachChangeItsOwnFrame)
{
    TestVirtualInput input;
    // Command+C as a tablet key plays it: Command, C, then released the
    // other way round.
    input.key(KeyEvent{55, true, 0});
    input.key(KeyEvent{8, true, 0});
    input.key(KeyEvent{8, false, 0});
    input.key(KeyEvent{55, false, 0});
    EXPECT_EQ(text(input.events()), (Lines{key(KEY_LEFTCTRL, 1), "SYN", key(KEY_C, 1), "SYN", key(KEY_C, 0), "SYN",
                                           key(KEY_LEFTCTRL, 0), "SYN"}));
    input.clear();
    // Control is Super, Option Alt, the right-hand keys their own.
    for (uint16_t mac : {59, 62, 58, 61, 54, 56, 60})
        input.key(KeyEvent{mac, true, 0});
    EXPECT_EQ(text(input.events()),
              (Lines{key(KEY_LEFTMETA, 1), "SYN", key(KEY_RIGHTMETA, 1), "SYN", key(KEY_LEFTALT, 1), "SYN",
                     key(KEY_RIGHTALT, 1), "SYN", key(KEY_RIGHTCTRL, 1), "SYN", key(KEY_LEFTSHIFT, 1), "SYN",
                     key(KEY_RIGHTSHIFT, 1), "SYN"}));
    // The table has a key for each position.
    EXPECT_EQ(evdevKeyForMacKeyCode(59), KEY_LEFTMETA);
    EXPECT_EQ(evdevKeyForMacKeyCode(0x00), KEY_A);
    EXPECT_EQ(evdevKeyForMacKeyCode(0x0C), KEY_Q) << "by position: the same key on an AZERTY layout";
    EXPECT_EQ(evdevKeyForMacKeyCode(0x7A), KEY_F1);
    EXPECT_EQ(evdevKeyForMacKeyCode(0x66), 0);
    // The evdev and keysym tables must agree on which of the 128 codes have a key, so an entry
    // added to one has to be added to the other.
    for (uint16_t mac = 0; mac < 0x80; ++mac)
        EXPECT_EQ(evdevKeyForMacKeyCode(mac) != 0, keysymForMacKeyCode(mac) != 0) << mac;
}

// What is held is remembered between calls: the first release finds nothing down and the second
// press finds C down already, so both post nothing.
TEST(VirtualInput, WhatIsHeldIsNotPressedTwiceNorReleasedUnheld)
{
    TestVirtualInput input;
    input.key(KeyEvent{8, false, 0});
    EXPECT_TRUE(input.events().empty()) << "a key that is not down is not released";
    input.key(KeyEvent{8, true, 0});
    input.key(KeyEvent{8, true, 0});
    EXPECT_EQ(text(input.events()), (Lines{key(KEY_C, 1), "SYN"}));
    EXPECT_TRUE(input.holds(KEY_C));
    input.key(KeyEvent{0x66, true, 0});
    EXPECT_EQ(input.events().size(), 2u) << "a code without a key posts nothing";
}

TEST(VirtualInput, FlagsHoldTheirModifiersForTheKeyAlone)
{
    TestVirtualInput input;
    // The flags' modifiers go down before the key and come up after it in reverse order, within
    // the one call. C itself stays down, as no release was asked for.
    input.key(KeyEvent{8, true, kModifierFlagCommand | kModifierFlagShift});
    EXPECT_EQ(text(input.events()), (Lines{key(KEY_LEFTCTRL, 1), "SYN", key(KEY_LEFTSHIFT, 1), "SYN", key(KEY_C, 1),
                                           "SYN", key(KEY_LEFTSHIFT, 0), "SYN", key(KEY_LEFTCTRL, 0), "SYN"}));
    EXPECT_EQ(input.writes(), 1) << "one posting, one write";
    input.clear();
    // Option held by its own key is not pressed again by the flag, and the
    // Option-modified shortcut lets go in the reverse order.
    input.key(KeyEvent{58, true, kModifierFlagOption});
    // Left Alt is already held by code 58, so the flag adds no press and, as it did not press Alt,
    // no release after F13 either.
    input.key(KeyEvent{105, true, kModifierFlagOption});
    input.key(KeyEvent{105, false, kModifierFlagOption});
    input.key(KeyEvent{58, false, 0});
    EXPECT_EQ(text(input.events()), (Lines{key(KEY_LEFTALT, 1), "SYN", key(KEY_F13, 1), "SYN", key(KEY_F13, 0), "SYN",
                                           key(KEY_LEFTALT, 0), "SYN"}));
}

TEST(VirtualInput, MediaKeysAreTheirEvdevKeys)
{
    TestVirtualInput input;
    input.systemKey(SystemKeyEvent{0, true, 0xA00});
    input.systemKey(SystemKeyEvent{0, false, 0xB00});
    input.systemKey(SystemKeyEvent{16, true, 0xA00});
    // A system key without an evdev counterpart is dropped, so the three known ones give six
    // events.
    input.systemKey(SystemKeyEvent{99, true, 0xA00});
    EXPECT_EQ(text(input.events()),
              (Lines{key(KEY_VOLUMEUP, 1), "SYN", key(KEY_VOLUMEUP, 0), "SYN", key(KEY_PLAYPAUSE, 1), "SYN"}));
}

TEST(VirtualInput, ButtonsMovesAndWheels)
{
    TestVirtualInput input;
    MouseEvent e;
    e.type = kEventLeftMouseDown;
    e.x = 110;
    e.y = 195;
    // The move is the event's point minus the pointer's place, 110 - 100 = 10 and 195 - 200 = -5,
    // sent in a frame of its own before the button, so the press happens at the target.
    input.mouse(e, PointerLocation{100, 200}, true);
    e.type = kEventLeftMouseUp;
    // Here the pointer is already at the event's point, so no move is sent.
    input.mouse(e, PointerLocation{110, 195}, true);
    EXPECT_EQ(text(input.events()),
              (Lines{rel(REL_X, 10), rel(REL_Y, -5), "SYN", key(BTN_LEFT, 1), "SYN", key(BTN_LEFT, 0), "SYN"}));
    input.clear();
    for (uint32_t type : {kEventRightMouseDown, kEventRightMouseUp}) {
        MouseEvent right;
        right.type = type;
        input.mouse(right, {}, false);
    }
    for (int button : {2, 3, 4}) {
        MouseEvent other;
        other.type = kEventOtherMouseDown;
        other.button = button;
        input.mouse(other, {}, false);
    }
    MouseEvent pointer;
    // A tablet pointer event must post nothing, so the list below has no line for it.
    pointer.type = kEventTabletPointer;
    input.mouse(pointer, {}, true);
    EXPECT_EQ(text(input.events()), (Lines{key(BTN_RIGHT, 1), "SYN", key(BTN_RIGHT, 0), "SYN", key(BTN_MIDDLE, 1),
                                           "SYN", key(BTN_SIDE, 1), "SYN", key(BTN_EXTRA, 1), "SYN"}));
    input.clear();

    // A function's scroll step (20 pixels) is one detent; a positive wheel 2
    // scrolls left.
    ScrollEvent step;
    // One detent is 120 high-resolution units, so 20 pixels make 6 units a pixel. The plain wheel
    // event goes along for readers that do not know the finer one.
    step.wheel1 = 20;
    input.scroll(step, false);
    EXPECT_EQ(text(input.events()), (Lines{rel(REL_WHEEL_HI_RES, 120), rel(REL_WHEEL, 1), "SYN"}));
    input.clear();
    ScrollEvent left;
    left.wheel2 = 20;
    input.scroll(left, false);
    EXPECT_EQ(text(input.events()), (Lines{rel(REL_HWHEEL_HI_RES, -120), rel(REL_HWHEEL, -1), "SYN"}));
    input.clear();
    // Small scrolls add up to a detent; the desktop's natural scrolling is
    // turned round first, so that the event keeps its direction.
    ScrollEvent small;
    small.wheel1 = 4;
    // Each call gives 4 x 6 = 24 units, turned to -24. The fifth brings the sum to -120, and only
    // then does the plain wheel event of -1 follow.
    for (int i = 0; i < 5; ++i)
        input.scroll(small, true);
    EXPECT_EQ(text(input.events()),
              (Lines{rel(REL_WHEEL_HI_RES, -24), "SYN", rel(REL_WHEEL_HI_RES, -24), "SYN", rel(REL_WHEEL_HI_RES, -24),
                     "SYN", rel(REL_WHEEL_HI_RES, -24), "SYN", rel(REL_WHEEL_HI_RES, -24), rel(REL_WHEEL, -1), "SYN"}));
    input.clear();
    ScrollEvent wild;
    // INT_MIN can be neither negated nor multiplied by 6 within an int. Two high-resolution
    // events, two plain ones and a SYN make the five expected.
    wild.wheel1 = INT_MIN;
    wild.wheel2 = INT_MIN;
    input.scroll(wild, false);
    EXPECT_EQ(input.events().size(), 5u) << "bounded, no overflow";
    input.clear();
    // A scroll of nothing sends no event, not even a lone SYN.
    input.scroll(ScrollEvent{}, false);
    EXPECT_TRUE(input.events().empty());
}

TEST(VirtualInput, PlacementsLandOnTheirPixelThroughTheAbsolutePointer)
{
    // Where libinput puts an absolute value on an extent of `size` pixels:
    // value * size / range, the pixel being its whole part.
    const auto landsOn = [](int32_t value, double size) {
        return int64_t(std::floor(double(value) * size / VirtualInput::kAbsoluteRange));
    };
    struct Case
    {
        // The position v is in desktop coordinates while the pixel counts from the origin, so 0 on
        // an extent that starts at -1280 is pixel 1280. Points outside go to the nearest edge
        // pixel: -40 gives 0 and 1920 gives 1919.
        double origin, size, v;
        int64_t pixel; // from the origin
    } const cases[] = {
        {0, 1920, 0, 0},          {0, 1920, 1, 1},       {0, 1920, 960, 960},   {0, 1920, 1919, 1919},
        {0, 1920, 959.6, 960},    {0, 5760, 4321, 4321}, {-1280, 3200, -1280, 0}, {-1280, 3200, 0, 1280},
        {0, 1366, 683, 683},      {0, 1080, 1079, 1079}, {0, 65536, 65535, 65535}, {0, 1920, 1920, 1919},
        {0, 1920, -40, 0},        {0, 1920, 1e12, 1919},
    };
    for (const Case &c : cases) {
        const int32_t value = VirtualInput::absoluteValue(c.v, c.origin, c.size);
        EXPECT_GE(value, 0);
        // The range is exclusive: a value equal to it would land one pixel past the extent.
        EXPECT_LT(value, VirtualInput::kAbsoluteRange);
        EXPECT_EQ(landsOn(value, c.size), c.pixel) << c.v << " on " << c.size << " from " << c.origin;
    }
    // Infinity gives 0 like NaN, unlike a merely huge number such as 1e12, which goes to the last
    // pixel.
    for (double bad : {std::nan(""), HUGE_VAL})
        EXPECT_EQ(VirtualInput::absoluteValue(bad, 0, 1920), 0);
    EXPECT_EQ(VirtualInput::absoluteValue(5, 0, 0), 0) << "an empty extent places nothing";

    // A click placed at a point: the move on the absolute pointer, then the
    // button there; nothing relative.
    TestVirtualInput input(true);
    input.setScreen(-1920, 0, 3840, 1080);
    MouseEvent click;
    click.type = kEventLeftMouseDown;
    click.x = 100;
    click.y = 540;
    // The pointer's place differs from the click's point and the deltas do not explain the
    // difference, so this is a placement and goes out as absolute values.
    input.mouse(click, PointerLocation{-500, 10}, true);
    click.type = kEventLeftMouseUp;
    input.mouse(click, PointerLocation{100, 540}, false);
    const std::string x = absolute(ABS_X, VirtualInput::absoluteValue(100, -1920, 3840));
    const std::string y = absolute(ABS_Y, VirtualInput::absoluteValue(540, 0, 1080));
    EXPECT_EQ(text(input.absoluteEvents()), (Lines{x, y, "SYN", key(BTN_LEFT, 1), "SYN", key(BTN_LEFT, 0), "SYN"}));
    EXPECT_TRUE(input.events().empty());
    input.clear();

    // A move whose deltas make it whole stays relative, as do the wheels;
    // its button still follows it.
    MouseEvent drag;
    drag.type = kEventRightMouseDown;
    drag.x = 112;
    drag.y = 535;
    drag.dx = 12;
    drag.dy = -5;
    // 100 + 12 = 112 and 540 - 5 = 535, so the deltas account for the whole way from the pointer's
    // place to the event's point.
    input.mouse(drag, PointerLocation{100, 540}, true);
    ScrollEvent step;
    step.wheel1 = 20;
    input.scroll(step, false);
    EXPECT_EQ(text(input.events()),
              (Lines{rel(REL_X, 12), rel(REL_Y, -5), "SYN", rel(REL_WHEEL_HI_RES, 120), rel(REL_WHEEL, 1), "SYN"}));
    EXPECT_EQ(text(input.absoluteEvents()), (Lines{key(BTN_RIGHT, 1), "SYN"}));
    input.clear();
    // The button must be released on the device that pressed it, so the release shows up among the
    // absolute events. The left button was let go before and is not released again.
    input.releaseAll();
    EXPECT_EQ(text(input.absoluteEvents()), (Lines{key(BTN_RIGHT, 0), "SYN"}));
    input.clear();

    // The same point twice (the user's mouse may have moved in between):
    // the kernel would drop a repeated value, so the second is one unit on,
    // on the same pixel.
    MouseEvent again;
    again.x = 100;
    again.y = 540;
    input.mouse(again, PointerLocation{0, 0}, true);
    input.mouse(again, PointerLocation{0, 0}, true);
    const std::vector<EvdevEvent> twice = input.absoluteEvents();
    // Two frames of ABS_X, ABS_Y and SYN, so the second frame's axes are at 3 and 4.
    ASSERT_EQ(twice.size(), 6u);
    for (int axis : {0, 1}) {
        const double size = axis == 0 ? 3840 : 1080;
        EXPECT_EQ(std::abs(twice[3 + axis].value - twice[axis].value), 1);
        EXPECT_EQ(int64_t(twice[3 + axis].value * size / VirtualInput::kAbsoluteRange),
                  int64_t(twice[axis].value * size / VirtualInput::kAbsoluteRange));
    }
    input.clear();

    // No known extent: a placement is a relative jump, as without the
    // absolute pointer.
    input.setScreen(0, 0, 0, 0);
    MouseEvent place;
    place.x = 300;
    place.y = 200;
    // The jump is 300 - 100 = 200 across and 200 - 100 = 100 down.
    input.mouse(place, PointerLocation{100, 100}, true);
    EXPECT_EQ(text(input.events()), (Lines{rel(REL_X, 200), rel(REL_Y, 100), "SYN"}));
    EXPECT_TRUE(input.absoluteEvents().empty());
}

// Keys and buttons share one press order, here Control, Shift, left button, C, and are let go from
// its end.
TEST(VirtualInput, ReleaseAllLetsGoLastPressedFirst)
{
    TestVirtualInput input;
    input.key(KeyEvent{55, true, 0});
    input.key(KeyEvent{56, true, 0});
    MouseEvent down;
    down.type = kEventLeftMouseDown;
    input.mouse(down, {}, false);
    input.key(KeyEvent{8, true, 0});
    // clear() empties the record of events but not what is held, or releaseAll would have nothing
    // to post.
    input.clear();
    input.releaseAll();
    EXPECT_EQ(text(input.events()), (Lines{key(KEY_C, 0), "SYN", key(BTN_LEFT, 0), "SYN", key(KEY_LEFTSHIFT, 0), "SYN",
                                           key(KEY_LEFTCTRL, 0), "SYN"}));
    input.clear();
    input.releaseAll();
    EXPECT_TRUE(input.events().empty());
}

TEST(VirtualInput, TheSystemSinkPostsKeysButtonsAndWheelsThroughIt)
{
    quill::test::TempEnvironment env;
    const QString logPath = env.path() + QStringLiteral("/events.jsonl");
    auto owned = std::make_unique<TestVirtualInput>();
    // The sink takes ownership of the object, so this reference is taken before the move and must
    // not be used after the inner block ends, when the sink is destroyed.
    TestVirtualInput &input = *owned;
    {
        SystemEventSink sink(logPath, false, std::move(owned));
        sink.postKey(KeyEvent{55, true, 0}, 0);
        sink.postKey(KeyEvent{8, true, 0}, 0);
        sink.postKey(KeyEvent{8, false, 0}, 0);
        sink.postKey(KeyEvent{55, false, 0}, 0);
        EXPECT_EQ(text(input.events()), (Lines{key(KEY_LEFTCTRL, 1), "SYN", key(KEY_C, 1), "SYN", key(KEY_C, 0), "SYN",
                                               key(KEY_LEFTCTRL, 0), "SYN"}));
        input.clear();
        sink.postSystemKey(SystemKeyEvent{1, true, 0xA00});
        ScrollEvent step;
        step.wheel1 = -20;
        sink.postScroll(step);
        MouseEvent click;
        click.type = kEventLeftMouseDown;
        click.x = 50;
        click.y = 60;
        sink.postMouse(click);
        click.type = kEventLeftMouseUp;
        sink.postMouse(click);
        // The wheel's sign depends on the machine's desktop setting.
        ASSERT_EQ(input.events().size(), 12u);
        // The twelve events are volume down and SYN at 0 and 1, the two wheel events and SYN at 2
        // to 4, the move and SYN at 5 to 7, then press and release with their SYNs at 8 to 11.
        EXPECT_EQ(text(input.events())[0], key(KEY_VOLUMEDOWN, 1));
        EXPECT_EQ(input.events()[3].code, REL_WHEEL);
        EXPECT_EQ(std::abs(input.events()[3].value), 1);
        // The first click moves the pointer from where it was (the origin).
        EXPECT_EQ(text(input.events())[5], rel(REL_X, 50));
        EXPECT_EQ(text(input.events())[8], key(BTN_LEFT, 1));
        EXPECT_EQ(text(input.events())[10], key(BTN_LEFT, 0)) << "the release where the press was: no move";
    }
    // The event log is as before: the events as posted.
    const std::vector<QJsonObject> log = quill::test::readEventLog(logPath, nullptr);
    // Four keys, one system key, one scroll and two mouse events make eight entries, so the scroll
    // is at index 5. The log is read after the sink is gone.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0]["kind"].toString(), QStringLiteral("key"));
    EXPECT_EQ(log[0]["keyCode"].toInt(), 55);
    EXPECT_EQ(log[5]["kind"].toString(), QStringLiteral("scroll"));
}
