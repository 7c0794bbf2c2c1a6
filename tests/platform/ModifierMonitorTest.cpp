// The modifier-key monitor: which keys are modifiers and when the flags
// change, and the XInput2 backend against a private X server whose keys are
// pressed through XTest, as another program's keys would be.

#include "platform/MacKeyCodes.h"
#include "platform/ModifierMonitor.h"
#include "platform/ModifierMonitorX11.h"

#include "support/Spin.h"
#include "support/Xvfb.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <utility>
#include <vector>

using namespace quill::platform;

TEST(ModifierMonitor, FlagsFollowTheHeldKeysLeftAndRightApart)
{
    struct Step {
        uint16_t code;
        bool down;
        bool changed;
        uint64_t flags;
    };
    const Step steps[] = {
        {55, true, true, kModifierFlagCommand},                          // Ctrl (Command)
        {54, true, false, kModifierFlagCommand},                         // the right one too
        {55, false, false, kModifierFlagCommand},                        // one of two up
        {56, true, true, kModifierFlagCommand | kModifierFlagShift},
        {0, true, false, kModifierFlagCommand | kModifierFlagShift},     // A: no modifier
        {57, true, false, kModifierFlagCommand | kModifierFlagShift},    // Caps Lock is no held modifier here
        {54, false, true, kModifierFlagShift},
        {59, true, true, kModifierFlagShift | kModifierFlagControl},     // Super (Control)
        {61, true, true, kModifierFlagShift | kModifierFlagControl | kModifierFlagOption},
        {56, false, true, kModifierFlagControl | kModifierFlagOption},
        {59, false, true, kModifierFlagOption},
        {61, false, true, 0},
        {61, false, false, 0},
    };
    ModifierKeyState state;
    for (const Step &s : steps) {
        EXPECT_EQ(state.change(s.code, s.down), s.changed) << s.code << (s.down ? " down" : " up");
        EXPECT_EQ(state.flags(), s.flags) << s.code << (s.down ? " down" : " up");
    }
}

TEST(ModifierMonitor, X11BackendSeesKeysPressedInAnyProgramWithoutTakingThem)
{
    quill::test::Xvfb xvfb(800, 600);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    std::unique_ptr<ModifierMonitor> monitor = createX11ModifierMonitor();
    ASSERT_TRUE(monitor);
    std::vector<std::pair<uint64_t, uint16_t>> seen;
    ASSERT_TRUE(monitor->start([&](uint64_t flags, uint16_t code) { seen.emplace_back(flags, code); }));

    // Another client: a window that has the focus, and XTest for the keys.
    Display *other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 100, 100, 0, 0, 0);
    XSelectInput(other, window, KeyPressMask | KeyReleaseMask);
    XMapWindow(other, window);
    XSync(other, False);
    XSetInputFocus(other, window, RevertToParent, CurrentTime);
    const auto key = [other](KeySym sym, bool down) {
        XTestFakeKeyEvent(other, XKeysymToKeycode(other, sym), down ? True : False, CurrentTime);
        XSync(other, False);
    };
    key(XK_Control_L, true);
    key(XK_a, true);
    key(XK_a, false);
    key(XK_Shift_L, true);
    key(XK_Control_L, false);
    key(XK_Shift_L, false);

    const std::vector<std::pair<uint64_t, uint16_t>> expected = {
        {kModifierFlagCommand, 55},
        {kModifierFlagCommand | kModifierFlagShift, 56},
        {kModifierFlagShift, 55},
        {0, 56},
    };
    EXPECT_TRUE(quill::test::spinUntil([&] { return seen.size() >= expected.size(); }, 5000));
    EXPECT_EQ(seen, expected);

    // The focused window still got every key: nothing was grabbed.
    int pressed = 0;
    while (XPending(other)) {
        XEvent ev;
        XNextEvent(other, &ev);
        pressed += ev.type == KeyPress ? 1 : 0;
    }
    EXPECT_EQ(pressed, 3);

    monitor->stop();
    key(XK_Shift_L, true);
    key(XK_Shift_L, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), expected.size());
    XCloseDisplay(other);
}
