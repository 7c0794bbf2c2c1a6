// The event poster: mapping of one pen report to the screen, the pressure
// curve, and the posting of proximity and moves.

#include "driver/CEventPort.h"

#include "driver/CTablet.h"
#include "driver/PenLog.h"
#include "platform/Displays.h"
#include "platform/ModifierMonitor.h"
#include "platform/LogCategories.h"
#include "platform/Workspace.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quill::driver {

// These flags are shared by all ports, not kept per tablet: a click lock or modifier state set
// through one device is seen by the others.
uint8_t g_swipeScrollDirection = 1;
uint64_t g_all_modifierFlags = 0;
uint8_t g_trusted = 0;
uint8_t g_MouseClickStatus = 0;
uint8_t g_RightButtonDown = 0;
uint8_t g_MiddleButtonDown = 0;
uint8_t g_mouse_click_lock = 0;
uint8_t g_signal_click_lock = 0;
uint8_t g_double_click_lock = 0;

// The eraser mode asked for, shared by all ports. Each port copies it to its own m_IsEraser when
// it has told applications about it, and a difference between the two makes PostTabletEvent leave
// and enter again.
uint8_t CEventPort::m_Eraser = 0;
// Counts plain moves down to the next extra tablet-pointer event; see the end of PostTabletMove
// for the cycle.
int32_t CEventPort::m_mouse_up_count = 0;

namespace {

constexpr int kMaxActiveDisplays = 10;

// Doubles become 16-bit event locations; a point far off every screen is
// pinned to the representable range instead of wrapping.
int16_t toInt16(double v)
{
    // NaN is the one value unequal to itself; it becomes 0 because converting it to an integer is
    // undefined. Otherwise the fraction is cut towards zero and the rest pinned: -3.9 gives -3,
    // 40000.7 gives 32767.
    if (!(v == v))
        return 0;
    v = std::trunc(v);
    if (v < std::numeric_limits<int16_t>::min())
        return std::numeric_limits<int16_t>::min();
    if (v > std::numeric_limits<int16_t>::max())
        return std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(v);
}

int64_t toInt64(double v)
{
    if (!(v == v))
        return 0;
    // The bounds lie just inside the 64-bit range (about 9.22e18), so whatever reaches the final
    // cast fits.
    if (v <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    if (v >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(v);
}

bool insideRect(const TabletRect &r, int64_t x, int64_t y)
{
    if (x == 0 && y == 0)
        return true; // the origin counts as inside every rectangle
    // All four edges are inside here, unlike in cgContains below.
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

// A HID event carries the tablet point as the record holds it: integer tilt,
// rotation and tangential pressure included.
platform::TabletFields hidTabletFields(const NXTabletPointData &t)
{
    platform::TabletFields f;
    f.x = t.x;
    f.y = t.y;
    f.z = t.z;
    f.buttons = t.buttons;
    f.pressure = t.pressure;
    f.tiltX = t.tiltX;
    f.tiltY = t.tiltY;
    f.rotation = t.rotation;
    f.tangentialPressure = t.tangentialPressure;
    f.deviceID = t.deviceID;
    f.vendor1 = t.vendor1;
    f.vendor2 = t.vendor2;
    f.vendor3 = t.vendor3;
    return f;
}

bool cgContains(const platform::DisplayInfo &d, double x, double y)
{
    // Half-open on the right and bottom, so neighbouring displays do not both claim their shared
    // edge: with displays at 0 to 1920 and 1920 to 3840, x = 1920 belongs to the second.
    return x >= d.x && x < d.x + d.width && y >= d.y && y < d.y + d.height;
}

} // namespace

CEventPort::CEventPort(CTablet *tablet) : m_Tablet(tablet)
{
    // The fields that stay the same for each proximity event. fillProximity copies this record and
    // then replaces the vendor and tablet IDs with the tablet's own.
    m_ProximityTemplate.vendorID = 0x28BD;
    m_ProximityTemplate.tabletID = 0;
    m_ProximityTemplate.pointerID = 0;
    m_ProximityTemplate.deviceID = 5;
    m_ProximityTemplate.systemTabletID = 2;
    m_ProximityTemplate.vendorPointerType = 0x0822;
    m_ProximityTemplate.capabilityMask = kCapabilityMask;
    // Must equal the template's deviceID, so that tablet points and the proximity events
    // announcing them name the same device.
    m_PointData.deviceID = 5;
    GetSwipeScrollDirection();
}

CEventPort::~CEventPort()
{
    // The callback holds this port's address and would be run on a destroyed object if it stayed
    // registered.
    if (m_ScreenCallback)
        platform::displays().removeReconfigurationCallback(m_ScreenCallback);
}

bool CEventPort::ConnectPort()
{
    // The platform's event sink is always there to post to.
    return true;
}

void CEventPort::DeconnectPort()
{
}

// The callback captures no port: it calls a static function that updates the shared flags, so it
// does not depend on the lifetime of this object.
void CEventPort::initKeyNotification()
{
    // Without a monitor (Wayland) the flags stay as the driver's own events
    // left them.
    if (!platform::modifierMonitor().start(
            [](uint64_t flags, uint16_t keyCode) { OnModifierFlagsChanged(flags, keyCode); }))
        qCDebug(lcDriver, "initKeyNotification: modifier keys released in other programs are not seen");
}

void CEventPort::initScreenNotification()
{
    // A second registration would overwrite the first handle, and the destructor could then no
    // longer remove it.
    if (m_ScreenCallback)
        return;
    m_ScreenCallback = platform::displays().addReconfigurationCallback([this] { GetDisplayInfoAgain(this); });
}

void CEventPort::OpenVirtualPen()
{
    // Created once and kept for the port's life. Events carry m_Pen.get(), which is null until
    // this has succeeded.
    if (m_Pen)
        return;
    const CTablet &T = *m_Tablet;
    platform::VirtualPenSpec spec;
    // A device of its own: settings the desktop keeps for the tablet's ids
    // must not apply to it a second time.
    if (!T.m_Product.empty())
        spec.name = T.m_Product + " Pen";
    spec.vendorId = T.m_VendorID;
    spec.productId = 0;
    spec.direct = T.IsPenDisplay();
    // A tablet that has not reported its pressure range gets 8191 as the upper limit.
    spec.maxPressure = T.m_MaxPressure > 0 ? T.m_MaxPressure : 8191;
    m_Pen = platform::createVirtualPen(spec);
}

void GetDisplayInfoAgain(CEventPort *port)
{
    // Runs from the reconfiguration callback; a null port or one without a tablet is ignored.
    if (!port || !port->m_Tablet)
        return;
    CTablet *tablet = port->m_Tablet;
    tablet->GetMainScreenRect();
    // The display service reports each completed change once, so each change
    // is told to the agent once.
    tablet->OnScreenReconfigured();
}

// ---- Mapping ----------------------------------------------------------------

unsigned CEventPort::caTabletPressure(unsigned a)
{
    // Sends a raw pressure through the user's curve, a quadratic Bezier whose x runs over p0, px,
    // p2 and whose y runs over 0, 1 - py, 1. The pressure as a fraction is x; the code solves for
    // t and returns y at that t, scaled back to the device's range. Zero stays zero, so a hovering
    // pen gains no pressure, and a curve that is unset or cannot be solved returns the input.
    if (a == 0)
        return 0;
    const CTablet &T = *m_Tablet;
    const tagPenNode &pen = T.m_PenData[T.PenSlot()];
    const tagPressBezier &c = T.m_EraserTip ? pen.EraseCurve : pen.PenCurve;
    const double p0 = c.p0, px = c.px, p2 = c.p2;
    if (px <= 0 && p2 <= 0)
        return a;
    if (T.m_MaxPressure <= 0)
        return a;
    // Factor of t squared once x(t) = o is written out as m*t*t - 2*(p0 - px)*t + p0 = o. It is 0
    // when px lies midway between p0 and p2; the equation is then linear and the quadratic formula
    // would divide by zero.
    const double o = double(a) / double(T.m_MaxPressure);
    const double m = p0 - 2 * px + p2;
    double t;
    if (m == 0) {
        const double denom = (p0 - px) * 2;
        if (denom == 0)
            return a; // a curve with no extent passes pressure through
        t = (p0 - o) / denom;
    } else {
        // The discriminant, divided by 4. It falls below zero when the curve does not reach o; 0
        // then takes the curve's turning point instead of the root of a negative number.
        double d = px * px - p0 * p2 + o * m;
        if (d < 0)
            d = 0;
        t = (std::sqrt(d) + p0 - px) / m;
    }
    if (!std::isfinite(t))
        return a;
    // Pressures beyond the curve's ends take the value at the nearer end.
    t = std::clamp(t, 0.0, 1.0);
    const float rise = 1.0f - c.py;
    // Example: p0 = 0, px = 0.5, p2 = 1, py = 0.25 and a maximum of 8000. Pressure 4000 gives o =
    // 0.5 and t = 0.5, then u = 0.25 + 0.5 * 0.75 = 0.625, so 5000 is returned.
    double u = t * t + 2 * t * (1 - t) * double(rise);
    if (!(u == u))
        return a;
    u = std::clamp(u, 0.0, 1.0);
    return static_cast<unsigned>(u * double(T.m_MaxPressure));
}

void CEventPort::ChangeScreenTabletArea()
{
    // Step 7 of TabletPointToScreenPoint: picks the work area and target from where the pen is and
    // maps the point again. Each early return keeps the mapped point of step 6, though m_WorkRect
    // may already have changed.
    CTablet &T = *m_Tablet;
    T.m_WorkRect = {0, 0, T.m_MaxX, T.m_MaxY};
    if (T.m_MaxX <= 0 || T.m_MaxY <= 0)
        return;
    // First the whole tablet is laid over the display area, just to learn whether the pen is over
    // the virtual rectangle. With m_MaxX = 1000 and a display area 1920 wide at 0, X = 500 tests
    // as 960.
    const double X = double(m_TabletX), Y = double(m_TabletY);
    const double px = T.m_DisplayArea.x + X * T.m_DisplayArea.width / double(T.m_MaxX);
    const double py = T.m_DisplayArea.y + Y * T.m_DisplayArea.height / double(T.m_MaxY);
    const CGRect &v = T.m_VirtualRect;
    CGRect target;
    if (v.width > 0 && v.height > 0 && px >= v.x && px < v.x + v.width && py >= v.y && py < v.y + v.height) {
        // Over the virtual rectangle the saved work area is used in place of the whole tablet, and
        // the target is the chosen screen, or the precision area when that mode is on.
        T.m_WorkRect = T.m_SavedWorkRect;
        if (T.m_PrecisionMode) {
            target = {double(T.m_ScreenArea.x), double(T.m_ScreenArea.y), double(T.m_ScreenArea.width),
                      double(T.m_ScreenArea.height)};
        } else {
            const int i = T.m_ScreenIndex;
            if (i < 0 || i >= CTablet::kDisplayTableSize) {
                return; // checked where it is set; nothing to map to here
            }
            target = T.m_DisplayTable[i];
        }
    } else {
        if (T.m_PrecisionMode) {
            target = {double(T.m_ScreenArea.x), double(T.m_ScreenArea.y), double(T.m_ScreenArea.width),
                      double(T.m_ScreenArea.height)};
        } else {
            target = T.m_DisplayArea;
        }
    }
    const TabletRect &w = T.m_WorkRect;
    // A work area without width or height would divide by zero below.
    if (w.right == w.left || w.bottom == w.top)
        return;
    // Example: a work area from 0 to 1000 and a target at 1920 that is 1920 wide put X = 250 at
    // 1920 + 250 * 1920 / 1000 = 2400.
    m_MappedX = target.x + double(m_TabletX - w.left) * target.width / double(w.right - w.left);
    m_MappedY = target.y + double(m_TabletY - w.top) * target.height / double(w.bottom - w.top);
}

bool CEventPort::TabletPointToScreenPoint()
{
    // Returns true when the point, its deltas and its pressure are all ready to post. On false the
    // caller may still move the pointer with whatever location is set. Call it once per report:
    // step 3 turns the tablet's tilt in place and step 9 adds up movement, so a second call on the
    // same report could turn or count them twice.
    CTablet &T = *m_Tablet;
    // 1. The report.
    m_InRangeNow = T.m_InRange;
    m_ButtonsNow = T.m_Buttons;
    m_TabletX = T.m_X;
    m_TabletY = T.m_Y;
    m_RawPressure = T.m_Pressure;
    const float fMaxX = float(T.m_MaxX);
    const float fMaxY = float(T.m_MaxY);

    // 2. The target area.
    int64_t x0 = 0, y0 = 0, w = 0, h = 0;
    const bool penDisplay = T.IsPenDisplay();
    bool switchedArea = false;
    if (penDisplay) {
        T.m_WorkRect = {0, 0, int64_t(fMaxX), int64_t(fMaxY)};
        if (T.m_VirtualArea) {
            switchedArea = true;
        } else if (T.m_PrecisionMode) {
            x0 = T.m_ScreenArea.x;
            y0 = T.m_ScreenArea.y;
            w = T.m_ScreenArea.width;
            h = T.m_ScreenArea.height;
        } else {
            x0 = toInt64(T.m_DisplayArea.x);
            y0 = toInt64(T.m_DisplayArea.y);
            w = toInt64(T.m_DisplayArea.width);
            h = toInt64(T.m_DisplayArea.height);
            // Lower edge of the target in screen points; PostTabletProximityMove posts nothing at
            // or below it.
            m_ScreenBottom = T.m_ScreenArea.y + h;
        }
    } else {
        // An area under 10 points counts as not set yet and is read again before use.
        if (T.m_ScreenArea.width < 10 || T.m_ScreenArea.height < 10)
            T.GetMainScreenRect();
        x0 = T.m_ScreenArea.x;
        y0 = T.m_ScreenArea.y;
        w = T.m_ScreenArea.width;
        h = T.m_ScreenArea.height;
        m_ScreenBottom = y0 + h;
    }
    // An empty screen area has nothing to map onto (the area switch brings
    // its own target).
    if (!switchedArea && (w <= 0 || h <= 0))
        return false;

    // 3. Rotation.
    if (T.IsTouchMonitor()) {
        // Positions become fractions of each axis, so a quarter turn also stretches them to the
        // other axis's length. With maxima 1000 and 500, the point (500, 125) is (0.5, 0.25); a
        // turn of 90 gives (750, 250), one of 270 gives (250, 250).
        const float fx = fMaxX != 0 ? float(m_TabletX) / fMaxX : 0.f;
        const float fy = fMaxY != 0 ? float(m_TabletY) / fMaxY : 0.f;
        // Adding 360 before the last remainder brings negative angles into 0 to 359: -90 becomes
        // 270, and with m_Rotated set it becomes 90.
        const int turn = (((T.m_DisplayRotation + (T.m_Rotated ? 180 : 0)) % 360) + 360) % 360;
        // Copied first, because the quarter turns swap the two and the first assignment would
        // destroy a value the second needs.
        const int8_t tx = T.m_TiltX, ty = T.m_TiltY;
        switch (turn) {
        case 180:
            m_TabletX = int64_t((1 - fx) * fMaxX);
            m_TabletY = int64_t((1 - fy) * fMaxY);
            T.m_TiltX = int8_t(-tx);
            T.m_TiltY = int8_t(-ty);
            break;
        case 90:
            m_TabletX = int64_t((1 - fy) * fMaxX);
            m_TabletY = int64_t(fx * fMaxY);
            T.m_TiltX = ty;
            T.m_TiltY = int8_t(-tx);
            break;
        case 270:
            m_TabletX = int64_t(fy * fMaxX);
            m_TabletY = int64_t((1 - fx) * fMaxY);
            T.m_TiltX = int8_t(-ty);
            T.m_TiltY = tx;
            break;
        default:
            break;
        }
        if (turn == 90 || turn == 270) {
            T.m_TabletRect.right = T.m_MaxX;
            T.m_TabletRect.bottom = T.m_MaxY;
        }
    } else {
        // Unlike the touch monitor branch, a quarter turn here swaps axes without rescaling, so
        // the work and tablet rectangles are compared in the turned frame. With maxima 1000 and
        // 500, orientation 1 takes (200, 100) to (400, 200).
        const int64_t X = m_TabletX, Y = m_TabletY;
        const int8_t tx = T.m_TiltX, ty = T.m_TiltY;
        switch (T.m_Orientation) {
        case 1:
            m_TabletX = int64_t(fMaxY - float(Y));
            m_TabletY = X;
            T.m_TiltX = ty;
            T.m_TiltY = int8_t(-tx);
            break;
        case 3:
            m_TabletX = Y;
            m_TabletY = int64_t(float(int64_t(fMaxX)) - float(X));
            T.m_TiltX = int8_t(-ty);
            T.m_TiltY = tx;
            break;
        case 2:
            T.m_TiltX = int8_t(-tx);
            T.m_TiltY = int8_t(-ty);
            break;
        default:
            break;
        }

        // 4. Work-area tests.
        const TabletRect &wr = T.m_WorkRect;
        // Tested before the division below, which needs both extents to be non-zero.
        const bool mappable = wr.right != wr.left && wr.bottom != wr.top;
        const bool inTablet = insideRect(T.m_TabletRect, m_TabletX, m_TabletY);
        // Outside the work area the pointer still follows, but false is returned so that no press
        // or pressure goes with it. A point on the tablet is held at the screen edge: with a work
        // area from 100 to 900 and a screen from 0 to 1920, X = 50 maps to -120 and becomes 0. A
        // point off the tablet is not held.
        if (!inTablet || !insideRect(wr, m_TabletX, m_TabletY)) {
            if (!mappable)
                return false; // an empty work area maps nothing
            double mx = double(x0) + double((m_TabletX - wr.left) * w) / double(wr.right - wr.left);
            double my = double(y0) + double((m_TabletY - wr.top) * h) / double(wr.bottom - wr.top);
            if (inTablet) {
                // Pulled back to the nearest edge of the screen area.
                if (mx > double(x0 + w))
                    mx = double(x0 + w);
                else if (mx < double(x0))
                    mx = double(x0);
                if (my > double(y0 + h))
                    my = double(y0 + h);
                else if (my < double(y0))
                    my = double(y0);
            }
            m_MappedX = m_CursorX = mx;
            m_MappedY = m_CursorY = my;
            m_Location.x = toInt16(mx);
            m_Location.y = toInt16(my);
            return false;
        }
    }

    // 5. Calibration.
    if (T.m_CalibrationOn) {
        // Calibration works in tablet units and so must come before the mapping. It can push a
        // point out of the work area; m_Location then still holds the previous value.
        long cx = 0, cy = 0;
        T.TouchPanelCalibrateAPoint(long(m_TabletX), long(m_TabletY), &cx, &cy);
        m_TabletX = cx;
        m_TabletY = cy;
        const TabletRect &wr = T.m_WorkRect;
        if (!insideRect(wr, m_TabletX, m_TabletY))
            return false;
    }

    // 6. Linear mapping.
    {
        const TabletRect &wr = T.m_WorkRect;
        if (wr.right == wr.left || wr.bottom == wr.top)
            return false; // an empty work area maps nothing
        // Multiplied before dividing, so that no precision is lost to an integer quotient. When
        // step 7 follows, w and h are 0 here and its result replaces this one.
        m_MappedX = double(x0) + double((m_TabletX - wr.left) * w) / double(wr.right - wr.left);
        m_MappedY = double(y0) + double((m_TabletY - wr.top) * h) / double(wr.bottom - wr.top);
    }

    // 7. A pen display's area switch.
    if (penDisplay && T.m_VirtualArea)
        ChangeScreenTabletArea();

    // 8. Cursor offset.
    if (T.m_PenOffSet && !T.m_PrecisionMode) {
        // Added after mapping, so the offset is in screen points and does not grow with the size
        // of the work area.
        m_MappedX += T.m_PenOffSetX;
        m_MappedY += T.m_PenOffSetY;
    }

    // 9. Mouse mode.
    const int s = T.PenSlot();
    double px = m_MappedX, py = m_MappedY;
    // m_Entered is still 0 on the report that brings the pen into range, so that report is mapped
    // absolutely. The entry code then puts m_RelBase at the real pointer and asks for a restart,
    // and relative movement begins with the next report.
    if (T.m_RelativeSpeed[s] > 0 && T.m_RelativeMode[s] && m_Entered) {
        if (T.m_RelativeRestart) {
            T.m_RelativeRestart = 0;
            // The pen's present position becomes the reference and the total starts at zero, so
            // the pointer stays at m_RelBase instead of jumping to the pen. A base of (0, 0)
            // counts as unset and takes the mapped point.
            m_RelAnchor = {m_MappedX, m_MappedY};
            m_RelTotal = {0, 0};
            if (m_RelBase.x == 0 && m_RelBase.y == 0)
                m_RelBase = {m_MappedX, m_MappedY};
        } else {
            // Only the change since the last report is added, and the anchor then moves along with
            // the pen.
            m_RelTotal.x += m_MappedX - m_RelAnchor.x;
            m_RelTotal.y += m_MappedY - m_RelAnchor.y;
            m_RelAnchor = {m_MappedX, m_MappedY};
        }
        const double speed = double(T.m_RelativeSpeed[s]);
        // Speed 5 moves the pointer as far as the mapped pen point; at speed 10 a pen movement of
        // 30 points becomes 60.
        px = m_RelTotal.x * speed * 0.2;
        py = m_RelTotal.y * speed * 0.2;
        if (m_RelBase.y < 0 || m_RelBase.y > double(T.m_MaxY))
            m_RelBase.y = 0;
        px += m_RelBase.x;
        py += m_RelBase.y;
    } else {
        // Absolute reports keep the base at the latest mapped point, for relative mode to start
        // from.
        m_RelBase = {m_MappedX, m_MappedY};
    }

    // 10. The point the events carry.
    m_DeltaX = px - m_CursorX;
    m_DeltaY = py - m_CursorY;
    m_CursorX = px;
    m_CursorY = py;
    m_Location.x = toInt16(px);
    m_Location.y = toInt16(py);

    // 11.
    if (T.m_WorkRect.right == 0)
        return false;

    // 12. Tablet-point record.
    m_PointData.x = 0;
    m_PointData.y = 0;
    m_PointData.tiltX = T.m_TiltX;
    m_PointData.tiltY = T.m_TiltY;

    // 13. Pressure.
    const unsigned p = caTabletPressure(m_RawPressure);
    // From here on m_RawPressure holds the pressure after the curve, no longer the reported one.
    m_RawPressure = static_cast<uint16_t>(std::min<unsigned>(p, 0xFFFF));
    // While the hold is on, the last non-zero pressure is repeated whatever the pen reports, and
    // m_HeldPressure itself does not change.
    if (T.m_PressureHold)
        m_RawPressure = static_cast<uint16_t>(m_HeldPressure & 0xFFFF);
    else if (p != 0)
        m_HeldPressure = p;
    if (T.m_MaxPressure > 0) {
        // Stretches the device range to 16 bits: 4096 of 8191 becomes 32771. Even 65535 * 65535
        // fits in 32 unsigned bits, so the product cannot overflow; the minimum catches a pressure
        // above the device's maximum.
        const uint32_t scaled = uint32_t(m_RawPressure) * 65535u / uint32_t(T.m_MaxPressure);
        m_PointData.pressure = static_cast<uint16_t>(std::min<uint32_t>(scaled, 0xFFFF));
    } else {
        m_PointData.pressure = 0;
    }

    // 14. Pressure off.
    if (T.m_DisablePressure) {
        // Comes last so that it overrides both the curve and the hold: each mapped point then
        // carries full pressure.
        m_PointData.pressure = 0xFFFF;
        m_RawPressure = static_cast<uint16_t>(std::clamp<int32_t>(T.m_MaxPressure, 0, 0xFFFF));
    }
    return true;
}

// ---- The state machine ------------------------------------------------------

void CEventPort::PostTabletEvent()
{
    // Runs once per report, in a fixed order: map, enter, change pointer type, move or buttons,
    // exit. Entry precedes the buttons so that applications know the pen before its first press.
    CTablet &T = *m_Tablet;
    // 1-2. Map; a point that is not mapped only moves the pointer (or ends a
    // press that was lifted outside the area).
    if (!TabletPointToScreenPoint()) {
        // The button was down in the last report and is up now, with a press still posted. Without
        // this release the press would stay down once the pen is lifted outside the area.
        if ((T.m_LastButtons & 0x01) && !(T.m_Buttons & 0x01) && m_LeftDown) {
            PostTabletLBtnUp();
        } else {
            // The point carries no pressure of its own: a pen outside its
            // area must not draw with the last pressure it had inside.
            m_PointData.pressure = 0;
            // PostTabletMove can rewrite m_Location.y through ScreenBottomArea; the value from the
            // mapping is put back afterwards.
            const int16_t keepY = m_Location.y;
            PostTabletMove();
            m_Location.y = keepY;
        }
        // A pen last seen outside its area still leaves.
        if (T.m_LastInRange && !m_InRangeNow)
            PostTabletExit();
        return;
    }

    // 3. Entry.
    if (m_InRangeNow == 1 && !T.m_LastInRange) {
        PostTrusted();
        // Set before the proximity events go out: fillProximity takes the pointer type from
        // m_IsEraser, and both proximity functions check m_AppClass.
        m_IsEraser = T.m_EraserTip ? 1 : m_Eraser;
        m_AppClass = isAdobeSoftware();
        if (T.m_RelativeMode[T.PenSlot()]) {
            // Replaces the absolutely mapped point with where the pointer really is, so a pen in
            // relative mode does not make it jump on entering.
            GetCurrentPoint();
            m_RelBase = {m_CursorX, m_CursorY};
            T.m_RelativeRestart = 1;
        }
        qCDebug(lcDriver, "进入数位板 (%lf,%lf)", m_CursorX, m_CursorY);
        PostTabletTiltProximity(1);
        PostTabletProximityMove(1);
        m_Entered = 1;
        GetSwipeScrollDirection();
    }

    // 4. The eraser mode changed while in range: leave and enter again as
    // the other pointer type.
    if (m_IsEraser != m_Eraser) {
        m_EventData.proximity = m_ProximityTemplate;
        // A physical eraser tip sets m_IsEraser to 1 while m_Eraser may be 0; without this test
        // that difference would cause a leave and an entry on every report.
        if (!T.m_EraserTip) {
            PostTabletTiltProximity(0);
            PostTabletProximityMove(0);
            // Changed between the two pairs: the leave must name the old pointer type and the
            // entry the new one.
            m_IsEraser = m_Eraser;
            PostTabletTiltProximity(1);
            PostTabletProximityMove(1);
        }
    }

    // 5-6. Moves and buttons.
    if (T.m_EraserState == 2)
        PostTabletMove();
    else
        PostTabletPenButtons();

    // 7. Exit.
    const bool left = T.m_LastInRange && !m_InRangeNow;
    if (!left && T.m_LastStatus != 0x80)
        return;
    PostTabletExit();
}

void CEventPort::PostTabletExit()
{
    CTablet &T = *m_Tablet;
    // Buttons that are still down are released before the leave events, while the pen is still
    // known, so that no press outlasts it. The state is cleared after that.
    if (g_mouse_click_lock) {
        PostTabletLBtnUp();
        if (m_RightDown)
            PostTabletRBtnUp();
        g_mouse_click_lock = 0;
    }
    if (m_LeftDown)
        PostTabletLBtnUp();
    qCDebug(lcDriver, "离开数位板 (%lf,%lf)", m_CursorX, m_CursorY);
    // Makes the next report absolute until the pen has entered again.
    m_Entered = 0;
    T.m_EraserTip = 0;
    T.m_MouseFunction = 0;
    m_LeftDown = 0;
    m_RightDown = 0;
    PostTabletTiltProximity(0);
    PostTabletProximityMove(0);
    g_signal_click_lock = 0;
    m_EraserKey = 0;
    m_SideDown = 0;
    m_Eraser = 0;
    m_DragCount = 0;
    m_DownX = 0;
    m_DownY = 0;
}

// ---- Moves ------------------------------------------------------------------

void CEventPort::PostTabletMove(bool)
{
    // Chooses how a move is posted, and the first case that applies wins: blocked, scrolling,
    // locked drag, drag of a button function, and last a plain move.
    if ((m_Status == 0x20 || m_Status == 0xA0) && m_EraserKey && m_SideDown)
        m_EraserKey = 0;
    if (m_Status == 0xC0)
        return;
    m_Moved = 1;
    // An untrusted port gains trust here and drops this one move; later moves go through.
    if (!m_Trusted) {
        PostTrusted();
        return;
    }
    if (m_MoveBlocked)
        return;
    if (m_ScrollFn11 || m_ScrollFn12) {
        NXEvent_MouseWheel();
        return;
    }
    // With the click lock on, the left button counts as held, so a move has to be posted as a
    // drag.
    if (g_mouse_click_lock && m_LeftDown) {
        PostTabletLBtnDragged();
        return;
    }
    if (m_MouseFunctionActive && (m_LeftDown || m_RightDown || g_MiddleButtonDown)) {
        m_Tablet->PlayPenButtonDrag(static_cast<unsigned char>(m_Tablet->m_MouseFunction));
        return;
    }
    m_DragCount = 0;
    // Any non-zero result, at a screen edge, sends the move by the HID path; elsewhere it goes out
    // as a CoreGraphics event.
    if (ScreenBottomArea(CGPoint{m_CursorX, m_CursorY}) != 0) {
        PostTabletOldMove();
        return;
    }
    PostTabletNewMove();
    // With a modifier held, an extra tablet-pointer event is sent when the counter is at 1. It
    // runs from 3 down to -20 and back to 3, so that is once in 24 plain moves.
    // OnModifierFlagsChanged sets it to 5, which makes the fifth move after it the next candidate.
    if (m_mouse_up_count == 1 && g_all_modifierFlags > 256)
        PostTabletPointer();
    if (m_mouse_up_count < -19)
        m_mouse_up_count = 3;
    else
        --m_mouse_up_count;
}

// Returns 1 at the left, right or bottom edge, 2 in the top three rows and 0 elsewhere. It also
// has a side effect: when displays are stacked, or there is one, it rewrites m_Location.y.
int CEventPort::ScreenBottomArea(CGPoint p)
{
    platform::DisplayInfo list[kMaxActiveDisplays];
    // Capped again, so that a count above the array's size cannot lead the loop past its end.
    const int count = std::min(platform::displays().activeDisplays(list, kMaxActiveDisplays), kMaxActiveDisplays);
    int64_t sumHeights = 0;
    // The union starts as the empty rectangle at the origin.
    double ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0;
    int64_t right = 0;
    int64_t height = 0;
    for (int i = 0; i < count; ++i) {
        const platform::DisplayInfo &d = list[i];
        sumHeights += int64_t(d.height);
        ux0 = std::min(ux0, d.x);
        uy0 = std::min(uy0, d.y);
        ux1 = std::max(ux1, d.x + d.width);
        uy1 = std::max(uy1, d.y + d.height);
        if (cgContains(d, p.x, p.y)) {
            right = int64_t(d.x + d.width);
            height = int64_t(d.height);
        } else if (d.x < p.x && p.x < d.x + d.width) {
            height = int64_t(d.height);
        }
    }
    // The heights add up to the union's height when the displays stand one above another: two of
    // 1080 give 2160 for both. Side by side the union is 1080 against a sum of 2160. Stacked
    // displays have one bottom edge, at the total height.
    if (int64_t(uy1 - uy0) == sumHeights) {
        height = sumHeights;
        m_Location.y = toInt16(p.y);
    }
    const int64_t x = int64_t(p.x), y = int64_t(p.y);
    if (int64_t(ux1 - ux0) <= x)
        return 1;
    if (0 <= y && y < 3)
        return 2;
    // The lowest 15 points count as the bottom: with a height of 1080 that starts at y = 1065.
    // Height is 0 when no display spans the point, and the test is then skipped.
    if (height > 0 && y + 15 >= height)
        return 1;
    return (x == right || x == 0) ? 1 : 0;
}

void CEventPort::scaledTilt(NXTabletPointData &point)
{
    // A tilt of 60 becomes 32767, and 30 becomes 16383. The product is formed in 32 bits because
    // it does not fit in 16.
    point.tiltX = static_cast<int16_t>(int32_t(point.tiltX) * 32767 / 60);
    point.tiltY = static_cast<int16_t>(int32_t(point.tiltY) * 32767 / 60);
}

void CEventPort::FillHidMouseRecord(int32_t click, uint8_t pressure, uint8_t subtype)
{
    // Starts from an empty record so that nothing of the previous event leaks in. The tilt is
    // scaled on the copy: m_PointData keeps its own units, which the CoreGraphics path divides by
    // 60.
    m_EventData = NXEventData();
    m_EventData.click = click;
    m_EventData.pressure = pressure;
    m_EventData.subType = subtype;
    m_EventData.point = m_PointData;
    scaledTilt(m_EventData.point);
}

void CEventPort::PostHidEvent(uint32_t type)
{
    // Posts what m_EventData holds, so the caller has to fill that record first. The position
    // comes from the 16-bit m_Location, not from the cursor doubles.
    platform::MouseEvent e;
    e.path = platform::EventPath::Hid;
    e.type = type;
    e.pen = m_Pen.get();
    e.x = m_Location.x;
    e.y = m_Location.y;
    if (type == platform::kEventTabletPointer) {
        e.tablet = hidTabletFields(m_EventData.point);
    } else if (type == platform::kEventTabletProximity) {
        setFillProximinityFields(e, m_EventData);
        e.subtype = platform::kSubtypeTabletProximity;
    } else {
        e.clickState = m_EventData.click;
        // The record's pressure is one byte; the event takes 0 to 1, so 255 becomes 1.0.
        e.pressure = m_EventData.pressure / 255.0;
        e.button = m_EventData.buttonNumber;
        e.subtype = m_EventData.subType;
        e.dx = m_EventData.dx;
        e.dy = m_EventData.dy;
        e.flags = g_all_modifierFlags;
        if (e.subtype == platform::kSubtypeTabletPoint)
            e.tablet = hidTabletFields(m_EventData.point);
    }
    platform::eventSink().postMouse(e);
}

void CEventPort::PostTabletOldMove()
{
    FillHidMouseRecord(0, 0, platform::kSubtypeTabletPoint);
    m_EventData.dx = static_cast<int32_t>(toInt64(m_DeltaX));
    m_EventData.dy = static_cast<int32_t>(toInt64(m_DeltaY));
    PostHidEvent(platform::kEventMouseMoved);
}

platform::MouseEvent CEventPort::cgMouseEvent(uint32_t type) const
{
    // Carries the cursor as doubles, so fractions of a point survive here that the HID path cuts
    // off.
    platform::MouseEvent e;
    e.path = platform::EventPath::CoreGraphics;
    e.type = type;
    e.pen = m_Pen.get();
    e.x = m_CursorX;
    e.y = m_CursorY;
    return e;
}

void CEventPort::PostTabletNewMove()
{
    // The tablet point is given in screen coordinates, the same as the cursor.
    m_PointData.x = static_cast<int32_t>(toInt64(m_CursorX));
    m_PointData.y = static_cast<int32_t>(toInt64(m_CursorY));
    m_PointData.buttons = 0;
    platform::MouseEvent e = cgMouseEvent(platform::kEventMouseMoved);
    e.flags = g_all_modifierFlags;
    e.clickState = 0;
    // This is the mouse pressure. The tablet fields still carry m_PointData.pressure, which is why
    // PostTabletEvent clears that for a point outside the area.
    e.pressure = 0.0;
    e.button = 0;
    e.dx = m_DeltaX;
    e.dy = m_DeltaY;
    setFillTabletEventFields(e, m_PointData);
    platform::eventSink().postMouse(e);
}

void CEventPort::setFillTabletEventFields(platform::MouseEvent &e, const NXTabletPointData &p)
{
    e.subtype = platform::kSubtypeTabletPoint;
    e.tablet.x = p.x;
    e.tablet.y = p.y;
    e.tablet.z = p.z;
    e.tablet.buttons = p.buttons;
    e.tablet.pressure = p.pressure;
    // CoreGraphics takes tilt as a fraction from -1 to 1, where HID takes 16-bit integers: a tilt
    // of 30 is 0.5 here.
    e.tablet.tiltX = p.tiltX / 60.0;
    e.tablet.tiltY = p.tiltY / 60.0;
    e.tablet.tangentialPressure = 0.0;
    e.tablet.rotation = 0;
    e.tablet.deviceID = p.deviceID;
    e.tablet.vendor1 = p.vendor1;
    e.tablet.vendor2 = p.vendor2;
    e.tablet.vendor3 = p.vendor3;
}

void CEventPort::setFillProximinityFields(platform::MouseEvent &e, const NXEventData &data)
{
    e.proximity = data.proximity;
    e.proximity.capabilityMask = kCapabilityMask;
}

void CEventPort::PostTabletPointer()
{
    m_EventData = NXEventData();
    NXTabletPointData &t = m_EventData.point;
    // Keeps tilt and device ID from the last point, but with position and pressure zeroed, so the
    // extra event does not draw.
    t = m_PointData;
    t.x = 0;
    t.y = 0;
    t.pressure = 0;
    PostHidEvent(platform::kEventTabletPointer);
    qCDebug(lcPen, "-------------PostTabletPointer------------");
}

// ---- Proximity --------------------------------------------------------------

void CEventPort::fillProximity(int enter)
{
    NXTabletProximityData &p = m_EventData.proximity;
    // Copied afresh each time, so the serial number and unique ID that PostTabletTiltProximity
    // adds do not carry over into the next event.
    p = m_ProximityTemplate;
    p.vendorID = m_Tablet->m_VendorID;
    p.tabletID = m_Tablet->m_ProductID;
    p.pointerID = 0;
    p.capabilityMask = kCapabilityMask;
    // The system's pointer types: 3 is an eraser, 1 a pen.
    p.pointerType = m_IsEraser ? 3 : 1;
    p.enterProximity = static_cast<uint8_t>(enter);
}

void CEventPort::PostTabletTiltProximity(int enter)
{
    // The class is read when the pen enters, so entry and exit of one stay are normally treated
    // alike.
    if (m_AppClass == kClassNoProximity)
        return;
    fillProximity(enter);
    m_EventData.proximity.pointerSerialNumber = 1;
    m_EventData.proximity.uniqueID = 0x0000C02200000001ull;
    platform::MouseEvent e = cgMouseEvent(platform::kEventTabletProximity);
    e.subtype = platform::kSubtypeTabletProximity;
    setFillProximinityFields(e, m_EventData);
    platform::eventSink().postMouse(e);
}

void CEventPort::PostTabletProximityMove(int enter)
{
    if (m_AppClass == kClassNoProximity)
        return;
    fillProximity(enter);
    // A bottom of 0 means no target has been measured yet, and the test is then skipped.
    if (m_ScreenBottom != 0 && m_CursorY >= double(m_ScreenBottom))
        return;
    platform::MouseEvent e = cgMouseEvent(platform::kEventMouseMoved);
    e.subtype = platform::kSubtypeTabletProximity;
    setFillProximinityFields(e, m_EventData);
    platform::eventSink().postMouse(e);
}

// ---- System queries ---------------------------------------------------------

void CEventPort::PostTrusted()
{
    // Posted events need no permission here: the process is always trusted
    // and nothing is ever reset.
    m_Trusted = 1;
    g_trusted = 1;
}

int FrontApplicationClass(const QString &name)
{
    // No name gives 0, while a name that matches no row gives 3 at the end.
    if (name.isEmpty())
        return 0;
    struct Row
    {
        // Unused places are null and skipped by the loop.
        const char16_t *texts[3];
        int appClass;
    };
    static const Row rows[] = {
        {{u"Premiere", nullptr, nullptr}, 8},
        {{u"Pages", u"Numbers", u"Logic Pro"}, 10},
        {{u"CLIP STUDIO", u"ArtRage", u"优动漫"}, 11},
        {{u"PAINT", nullptr, nullptr}, 11},
        {{u"Photoshop", nullptr, nullptr}, 18},
        {{u"MediBang", nullptr, nullptr}, 3},
        {{u"Corel Painter", nullptr, nullptr}, 5},
        {{u"Storyboard", nullptr, nullptr}, 2},
        {{u"Krita", nullptr, nullptr}, 7},
        {{u"Maya", nullptr, nullptr}, 20},
        {{u"Adobe Illustrator", u"Mask AI", nullptr}, 19},
        {{u"Finder", u"访达", nullptr}, 24},
        {{u"Quillmere", nullptr, nullptr}, 3},
        {{u"Substance", nullptr, nullptr}, 20},
        {{u"WPS", nullptr, nullptr}, 21},
        {{u"Little Snitch", u"DaVinci Resolve", nullptr}, 23},
    };
    for (const Row &row : rows) {
        for (const char16_t *text : row.texts) {
            // Any part of the name may match, in either case: "Adobe Photoshop" gives 18. The
            // first matching row wins, so the order of the rows matters for a name that holds the
            // texts of two.
            if (text && name.contains(QStringView(text), Qt::CaseInsensitive))
                return row.appClass;
        }
    }
    return 3;
}

int CEventPort::isAdobeSoftware()
{
    return FrontApplicationClass(platform::workspace().frontApplicationName());
}

void CEventPort::GetCurrentPoint()
{
    // The platform gives the pointer in global points with the origin top
    // left already, the coordinates the cursor point uses.
    const platform::PointerLocation at = platform::eventSink().pointerLocation();
    // Both the event location and the cursor are overwritten, so the next delta is measured from
    // the real pointer.
    m_Location.x = toInt16(at.x + 0.5);
    m_Location.y = toInt16(at.y);
    m_CursorX = at.x;
    m_CursorY = at.y;
}

void CEventPort::GetSwipeScrollDirection()
{
    // Read at construction and again on each entry, so a changed desktop setting takes effect the
    // next time the pen comes into range.
    g_swipeScrollDirection = platform::eventSink().naturalScrolling() ? 1 : 0;
}

void CEventPort::OnModifierFlagsChanged(uint64_t flags, uint16_t keyCode)
{
    // A key code of 0 clears the flags whatever was passed. Values up to 256 count as no modifier
    // held, and just then is the move counter restarted.
    g_all_modifierFlags = flags;
    if (keyCode == 0)
        g_all_modifierFlags = 0;
    if (g_all_modifierFlags > 256)
        return;
    m_mouse_up_count = 5;
}

void CEventPort::OnMouseEventFlags(uint64_t flags)
{
    // Takes the flags as given: no key code is looked at, and the move counter is left alone.
    g_all_modifierFlags = flags;
}

} // namespace quill::driver
