/*
 * Translates mouse and tablet events into evdev events for a virtual pen, and works out the
 * pressure mapping and desktop area this needs. In translatePenEvent(), proximity events bring a
 * tool in or take it out; while one is in, other events update buttons, then position, then
 * pressure, tilt and distance. Buttons and axes pass through setKey() and set(), which compare
 * with PenState and emit only changes, so the caller must keep one state across calls.
 */
#include "platform/PenTranslation.h"

#include "platform/Displays.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>

namespace quill::platform {

namespace {

// Maps from..from+extent onto 0..max and clamps what lies outside. With a desktop 1920 wide
// starting at 0, x = 960 gives 960 * 65535 / 1920 = 32767.5, rounded to 32768.
int32_t scaled(double v, double from, double extent, int32_t max)
{
    // Written as a negation so that a NaN extent is caught as well as zero or a negative one.
    if (!(extent > 0) || !std::isfinite(v))
        return 0;
    const double s = std::round((v - from) * double(max) / extent);
    // Clamped while still a double, because converting an out-of-range double to an integer is
    // undefined.
    return int32_t(std::clamp(s, 0.0, double(max)));
}

// Core Graphics events carry tilt as a fraction of full tilt, HID mouse
// records scaled to +-32767.
int32_t tiltDegrees(const MouseEvent &e, double tilt)
{
    // Half tilt comes out as 30 degrees either way: 0.5 * 60, or 16384 * 60 / 32767 rounded.
    const double degrees = e.path == EventPath::Hid ? tilt * PenAxes::kMaxTilt / 32767.0 : tilt * PenAxes::kMaxTilt;
    if (!std::isfinite(degrees))
        return 0;
    return int32_t(std::clamp(std::round(degrees), double(-PenAxes::kMaxTilt), double(PenAxes::kMaxTilt)));
}

// The starting values in PenState (-1 and 0x7FFFFFFF) lie outside what is ever sent for an axis,
// so the first real value always goes out.
void set(EvdevEvents &out, uint16_t type, uint16_t code, int32_t value, int32_t &last)
{
    if (value == last)
        return;
    last = value;
    out.add(type, code, value);
}

void setKey(EvdevEvents &out, uint16_t code, bool value, bool &last)
{
    if (value == last)
        return;
    last = value;
    out.add(EV_KEY, code, value ? 1 : 0);
}

uint16_t toolCode(bool eraser)
{
    return eraser ? BTN_TOOL_RUBBER : BTN_TOOL_PEN;
}

void leave(PenState &state, EvdevEvents &out)
{
    setKey(out, BTN_TOUCH, false, state.touch);
    setKey(out, BTN_STYLUS, false, state.stylus);
    setKey(out, BTN_STYLUS2, false, state.stylus2);
    int32_t pressure = state.pressure;
    set(out, EV_ABS, ABS_PRESSURE, 0, pressure);
    out.add(EV_KEY, toolCode(state.eraser), 0);
    // Comes last, as the lines above need the old buttons and tool. The reset also makes the next
    // entry send its axes afresh.
    state = PenState();
}

void position(const MouseEvent &e, const PenAxes &axes, PenState &state, EvdevEvents &out)
{
    set(out, EV_ABS, ABS_X, scaled(e.x, axes.desktopX, axes.desktopWidth, PenAxes::kMaxPosition), state.x);
    set(out, EV_ABS, ABS_Y, scaled(e.y, axes.desktopY, axes.desktopHeight, PenAxes::kMaxPosition), state.y);
}

} // namespace

// One call adds at most nine events, when the tool changes with all buttons held: five from
// leave(), then x, y, distance and the new tool. That fits EvdevEvents if `out` starts empty;
// add() drops any beyond its capacity.
bool translatePenEvent(const MouseEvent &e, const PenAxes &axes, PenState &state, EvdevEvents &out)
{
    if (e.hasProximity()) {
        const bool eraser = e.proximity.pointerType == 3;
        if (!e.proximity.enterProximity) {
            if (state.inProximity)
                leave(state, out);
            return true;
        }
        // The tool changed with no leave event between. The old one is released first, and as
        // leave() clears inProximity, the new one enters through the next branch.
        if (state.inProximity && state.eraser != eraser)
            leave(state, out);
        if (!state.inProximity) {
            state.inProximity = true;
            state.eraser = eraser;
            position(e, axes, state, out);
            set(out, EV_ABS, ABS_DISTANCE, PenAxes::kMaxDistance, state.distance);
            out.add(EV_KEY, toolCode(eraser), 1);
        } else {
            position(e, axes, state, out);
        }
        return true;
    }
    // The bare tablet point carries no location: nothing for the pen.
    if (e.type == kEventTabletPointer)
        return state.inProximity;
    if (!state.inProximity)
        return false;

    bool alone = true;
    switch (e.type) {
    case kEventLeftMouseDown: setKey(out, BTN_TOUCH, true, state.touch); break;
    case kEventRightMouseDown: setKey(out, BTN_STYLUS2, true, state.stylus2); break;
    case kEventOtherMouseDown: setKey(out, BTN_STYLUS, true, state.stylus); break;
    case kEventLeftMouseUp:
    case kEventRightMouseUp:
    case kEventOtherMouseUp:
        alone = false;
        break;
    default:
        break;
    }
    // setKey() emits a release only for a button the pen holds. Both switches must run before the
    // pressure and distance below, which depend on the new state.touch.
    switch (e.type) {
    case kEventLeftMouseUp: setKey(out, BTN_TOUCH, false, state.touch); break;
    case kEventRightMouseUp: setKey(out, BTN_STYLUS2, false, state.stylus2); break;
    case kEventOtherMouseUp: setKey(out, BTN_STYLUS, false, state.stylus); break;
    default: break;
    }
    position(e, axes, state, out);
    if (e.hasTablet()) {
        // Pressure only while the pen holds the touch: the desktop makes a
        // tip press of any pressure, and whether the tip clicks is the
        // driver's decision (a pass before the press, the tip click turned
        // off, a button a mouse function holds elsewhere).
        const int32_t max = std::max<int32_t>(axes.maxPressure, 1);
        const int32_t pressure = state.touch ? tipPressure(scaled(e.tablet.pressure, 0, 65535, max), max) : 0;
        set(out, EV_ABS, ABS_PRESSURE, pressure, state.pressure);
        set(out, EV_ABS, ABS_TILT_X, tiltDegrees(e, e.tablet.tiltX), state.tiltX);
        set(out, EV_ABS, ABS_TILT_Y, tiltDegrees(e, e.tablet.tiltY), state.tiltY);
    }
    set(out, EV_ABS, ABS_DISTANCE, state.touch ? 0 : PenAxes::kMaxDistance, state.distance);
    return alone;
}

int32_t tipPressureThreshold(int32_t maxPressure)
{
    // libinput's threshold is the integer part of 5 % of the range.
    const int64_t max = std::max<int32_t>(maxPressure, 1);
    // For 8191 this is 40955 / 100 = 409, plus 1 = 410. The 64-bit product cannot overflow for any
    // int32_t range.
    return int32_t(std::min<int64_t>(max * 5 / 100 + 1, max));
}

// With max 8191 and t = 410, pressure 0 gives 410, 4096 gives 410 + 3890 = 4300, and 8191 gives
// 8191. Input outside 0..max is clamped first.
int32_t tipPressure(int32_t pressure, int32_t maxPressure)
{
    const int64_t max = std::max<int32_t>(maxPressure, 1);
    const int64_t t = tipPressureThreshold(maxPressure);
    const int64_t p = std::clamp<int64_t>(pressure, 0, max);
    return int32_t(t + p * (max - t) / max);
}

void desktopOfDisplays(PenAxes &axes)
{
    constexpr int kMax = 16;
    DisplayInfo list[kMax];
    // Limits the loop to the array, whatever count is returned.
    const int count = std::min(displays().activeDisplays(list, kMax), kMax);
    // Starting from 0 keeps the origin in the union. A display at x = -1280, 1280 wide, beside one
    // at 0, 1920 wide, gives x0 = -1280 and a width of 3200.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < count; ++i) {
        x0 = std::min(x0, list[i].x);
        y0 = std::min(y0, list[i].y);
        x1 = std::max(x1, list[i].x + list[i].width);
        y1 = std::max(y1, list[i].y + list[i].height);
    }
    // With no usable display the axes keep their previous values, so scaled() is not handed an
    // empty extent from here.
    if (x1 > x0 && y1 > y0) {
        axes.desktopX = x0;
        axes.desktopY = y0;
        axes.desktopWidth = x1 - x0;
        axes.desktopHeight = y1 - y0;
    }
}

} // namespace quill::platform
