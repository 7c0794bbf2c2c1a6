#pragma once
// The decisions behind the window's action messages that need no window:
// which device a message names, which display is under the cursor, which
// device precision mode takes, and the next rotation.

#include <QPoint>

namespace quill {
class CTablet;
}

namespace quill::pages {

// The message ids the window acts on.
enum ActionMessageId {
    kMsgColourMode = 111,
    kMsgBrightness = 113,
    kMsgContrast = 114,
    kMsgPrecisionMode = 401,
    kMsgSwitchScreen = 402,
    kMsgPressureHold = 403,
    kMsgShowSettings = 404,
    kMsgShowPenSettings = 405,
    kMsgRadialMenu = 406,
    kMsgInkChanged = 408,
    kMsgDisplaySwitch = 409,
    kMsgRotate = 412,
    kMsgCursorOffset = 413,
    kMsgWakeWithPen = 520,
    kMsgFlip = 590,
    kMsgTwelfthColourMode = 591,
    kMsgBattery = 801,
    kMsgBatteryCharging = 802,
    kMsgSleepTime = 803,
};

// The device in a slot; null for an empty slot and for a slot outside 0 to 4
// (a message never names another).
CTablet *SlotDevice(int slot);

// The first display (1 to CGlobalData::ScreenNum) whose logical rectangle
// holds `cursor`; display 1 when none does.
int DisplayUnderCursor(const QPoint &cursor);

// The device precision mode maps: from the remote (value 1) the current
// device when it has settings, else the first device of the slots with
// settings (the walk stops at an empty slot); otherwise the slot's own.
CTablet *PrecisionModeTarget(int slot, int value, CTablet *current);

// The orientation menu's next entry after `index`, or -1 when the menu has
// no such entry.
int NextRotationIndex(int index, int entries);

// The rotation a pen display should have stored after it reported its flip
// state: the display's rotation, turned half round when flipped.
int ExpectedFlipRotation(int displayRotation, bool flipped);

// The twelfth colour mode's row for the current device: shown when the
// device said it has the mode (1 or 2), its apply button enabled for 2.
struct TwelfthModeView
{
    bool show = false;
    bool applyEnabled = false;
};
TwelfthModeView TwelfthColourMode(const CTablet *current);

} // namespace quill::pages
