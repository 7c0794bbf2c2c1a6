#pragma once
// The translation of the pen path's events into the evdev events of a
// virtual pen: the form in which Linux applications (through libinput or the
// X server) read a pen's position, pressure, tilt, tool and buttons. A pure
// function over a small state the caller keeps, so it can be checked event by
// event without a kernel.

#include "platform/EventSink.h"

#include <cstdint>

namespace quill::platform {

struct EvdevEvent
{
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;
};

// A fixed number of evdev events: the pen path allocates nothing.
struct EvdevEvents
{
    static constexpr int kCapacity = 16;
    EvdevEvent events[kCapacity];
    int count = 0;

    void add(uint16_t type, uint16_t code, int32_t value)
    {
        if (count < kCapacity)
            events[count++] = EvdevEvent{type, code, value};
    }
};

// The virtual pen's axes. Position covers the whole desktop (the union of the
// displays with the origin), so one device serves every layout and the
// server's own mapping of a tablet onto the whole screen puts the pointer
// where the event says.
struct PenAxes
{
    static constexpr int32_t kMaxPosition = 65535;
    static constexpr int32_t kMaxTilt = 60;      // degrees, either way
    static constexpr int32_t kMaxDistance = 1;   // 0 touching, 1 hovering

    double desktopX = 0, desktopY = 0;
    double desktopWidth = 1920, desktopHeight = 1080;
    int32_t maxPressure = 8191;
};

// What the pen has told the kernel so far: the tool in proximity, the buttons
// it holds and the last axis values (an unchanged value is not sent again).
struct PenState
{
    bool inProximity = false;
    bool eraser = false;
    bool touch = false, stylus = false, stylus2 = false;
    int32_t x = -1, y = -1, pressure = -1, tiltX = 0x7FFFFFFF, tiltY = 0x7FFFFFFF, distance = -1;
};

// Translates one event of the pen path, appending its evdev events to `out`
// (without the SYN_REPORT that closes a report). Returns whether the pen
// carries the event alone: false for an event outside proximity, which
// belongs to the other ways of posting, and for a button release, which also
// goes there so that a press those ways made is released as well.
//
// Proximity gives the tool (BTN_TOOL_RUBBER for the eraser pointer type) and
// its leaving releases everything; the left button is BTN_TOUCH, the middle
// BTN_STYLUS and the right BTN_STYLUS2, as the desktop maps a pen's buttons
// by default; tablet fields give pressure (0..65535 scaled to the axis, and
// only while the pen touches, as libinput reads it: see tipPressure) and tilt
// in degrees.
bool translatePenEvent(const MouseEvent &event, const PenAxes &axes, PenState &state, EvdevEvents &out);

// libinput puts a pen's tip down only above 5 % of its pressure axis (and
// ignores BTN_TOUCH on a device with pressure). While the tip is down the pen
// therefore writes t + p * (max - t) / max for the driver's pressure p
// (0..max), with t the first value above 5 % of the range: the lightest touch
// lands and the driver's whole pressure curve reaches the application.
int32_t tipPressureThreshold(int32_t maxPressure);
int32_t tipPressure(int32_t pressure, int32_t maxPressure);

// The desktop as the virtual pen's axes cover it: the union of the active
// displays and the origin.
void desktopOfDisplays(PenAxes &axes);

} // namespace quill::platform
