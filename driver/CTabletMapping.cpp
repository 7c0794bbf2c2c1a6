// The mapping record and the pen record a device takes from the agent, and
// the device's view of the displays.

#include "driver/CTablet.h"

#include "common/TabletConfig.h"
#include "platform/Displays.h"

#include <QDebug>

#include <cmath>
#include <limits>

namespace quill::driver {

// Turns the agent's records into a device's mapping state and picks the displays its pen works on.
// The Send methods decode raw bytes into a local record and copy fields into members;
// SendSetConfigFileData and SendChangeWorkArea need the device attributes first, since they divide
// by Width and Height. GetMainScreenRect rebuilds the display table, resets the screen area to the
// whole desktop and chooses the display area, so it overwrites a screen area taken from an earlier
// record. Calibration is stored by SetCalibration and applied point by point in
// TouchPanelCalibrateAPoint.
tagPenNode DefaultPenNode()
{
    tagPenNode pen;
    pen.PenCurve = {0.f, 0.5f, 0.5f, 1.f};
    // The pen report handler multiplies each tilt byte by this factor, so 1.0 leaves the tilt
    // unchanged.
    pen.Tilt = 1.0f;
    pen.Distance = 50.0f;
    return pen;
}

namespace {

// Single-precision product truncated toward zero to 32 bits; a value that
// does not fit (or is not a number) cannot come from a real work area and
// reads as 0.
int32_t truncToInt32(float v)
{
    // The upper test uses 2147483648 because a float cannot hold 2147483647; the largest float
    // below the limit is 2147483520, which still casts cleanly.
    if (!std::isfinite(v) || v <= -2147483648.f || v >= 2147483648.f)
        return 0;
    return static_cast<int32_t>(v);
}

struct WorkArea
{
    int32_t left, top, w, h;
};

// The record's values act as fractions of the device's range: TX 0.25 with MaxX 40000 and Width 2
// gives 10000, then a left edge of 5000. Callers must have ruled out a zero Width or Height, which
// are divisors here.
WorkArea workAreaFrom(const tagTabletConfig &c, const tagDeviceAttributes &a)
{
    const float maxX = float(a.MaxX), maxY = float(a.MaxY);
    WorkArea r;
    r.left = truncToInt32(c.TX * maxX) / a.Width;
    r.top = truncToInt32(c.TY * maxY) / a.Height;
    r.w = truncToInt32(c.TW * maxX) / a.Width;
    r.h = truncToInt32(c.TH * maxY) / a.Height;
    return r;
}

ScreenArea screenAreaFrom(int16_t x, int16_t y, int16_t w, int16_t h)
{
    return ScreenArea{x, y, w, h};
}

} // namespace

// Unlike SendChangeScreenArea, this picks the precision rectangle without touching
// m_PrecisionMode.
void CTablet::SendSetConfigFileData(const TabletConfigBytes &bytes)
{
    const tagTabletConfig c = decodeTabletConfig(bytes.data(), bytes.size());
    if (c.PrecisionMode)
        m_ScreenArea = screenAreaFrom(c.PrecisionRect[0], c.PrecisionRect[1], c.PrecisionRect[2],
                                      c.PrecisionRect[3]);
    else
        m_ScreenArea = screenAreaFrom(c.SX, c.SY, c.SW, c.SH);

    // Without a size the work area cannot be computed. The screen area is already set by now,
    // while the work area, orientation, pressure, tilt and calibration keep their previous values.
    if (m_DeviceAttributes.Width == 0 || m_DeviceAttributes.Height == 0)
        return;

    WorkArea a = workAreaFrom(c, m_DeviceAttributes);
    // Only an area with both sizes zero is replaced by the full range; a single zero size is kept,
    // and left and top stay as computed.
    if (a.w == 0 && a.h == 0) {
        a.w = int32_t(m_DeviceAttributes.MaxX);
        a.h = int32_t(m_DeviceAttributes.MaxY);
    }
    // The edges are summed in 64 bits, so a large left plus width cannot overflow.
    m_WorkRect = {a.left, a.top, int64_t(a.left) + a.w, int64_t(a.top) + a.h};
    m_SavedWorkRect = m_WorkRect;

    m_Orientation = c.Orientation;
    m_DisablePressure = static_cast<uint8_t>(c.DisablePressure & 0xFF);
    // Slot 0 is the large pen and slot 1 the thin one; the pen report handler looks the flag up by
    // PenSlot().
    m_TiltOff[0] = c.LargePen_DisablePenTilt;
    m_TiltOff[1] = c.ThinPen_DisablePenTilt;

    SetCalibration(c.fKX, c.fKY, c.fXLC, c.fYLC);
}

// The values are stored even when they cannot be used; m_CalibrationOn is what keeps
// TouchPanelCalibrateAPoint from dividing by a zero scale.
void CTablet::SetCalibration(float kx, float ky, float xlc, float ylc)
{
    m_fKX = kx;
    m_fKY = ky;
    m_fXLC = xlc;
    m_fYLC = ylc;
    // The calibration applies when it changes anything and can be computed:
    // all four finite and the two scales not zero.
    const bool finite = std::isfinite(kx) && std::isfinite(ky) && std::isfinite(xlc) && std::isfinite(ylc);
    // Four ones map a point onto itself, so they count as no calibration.
    const bool changes = kx != 1.f || ky != 1.f || xlc != 1.f || ylc != 1.f;
    m_CalibrationOn = finite && changes && kx != 0.f && ky != 0.f ? 1 : 0;
}

void CTablet::SendChangeScreenArea(const TabletConfigBytes &bytes)
{
    const tagTabletConfig c = decodeTabletConfig(bytes.data(), bytes.size());
    m_ScreenArea = screenAreaFrom(c.SX, c.SY, c.SW, c.SH);
    m_PrecisionMode = 0;
    if (c.PrecisionMode) {
        m_ScreenArea = screenAreaFrom(c.PrecisionRect[0], c.PrecisionRect[1], c.PrecisionRect[2],
                                      c.PrecisionRect[3]);
        m_PrecisionMode = 1;
    }
}

// Sets the display area directly from the record; a later GetMainScreenRect replaces it if it
// finds a matching screen or takes a fallback.
void CTablet::SendNotFoundScreenArea(const TabletConfigBytes &bytes)
{
    const tagTabletConfig c = decodeTabletConfig(bytes.data(), bytes.size());
    m_DisplayArea = {double(c.SX), double(c.SY), double(c.SW), double(c.SH)};
}

// An area of zero size is stored as it is, without the full-range fallback of
// SendSetConfigFileData.
void CTablet::SendChangeWorkArea(const TabletConfigBytes &bytes)
{
    if (m_DeviceAttributes.Width == 0 || m_DeviceAttributes.Height == 0)
        return;
    const tagTabletConfig c = decodeTabletConfig(bytes.data(), bytes.size());
    const WorkArea a = workAreaFrom(c, m_DeviceAttributes);
    // The edges are 32-bit sums, as the record's values are.
    const int32_t right = static_cast<int32_t>(uint32_t(a.left) + uint32_t(a.w));
    // Adding as unsigned wraps on overflow, where a signed sum would be undefined behaviour.
    const int32_t bottom = static_cast<int32_t>(uint32_t(a.top) + uint32_t(a.h));
    m_WorkRect = {a.left, a.top, right, bottom};
    m_SavedWorkRect = m_WorkRect;
    m_Orientation = c.Orientation;
    // Orientations 1 and 3 swap the sides: MaxX 40000 and MaxY 25000 give a tablet rectangle of
    // 25000 by 40000.
    if (c.Orientation == 1 || c.Orientation == 3)
        m_TabletRect = {0, 0, m_MaxY, m_MaxX};
    else
        m_TabletRect = {0, 0, m_MaxX, m_MaxY};
}

void CTablet::SendSetPenPressureData(const PenNodeBytes &bytes)
{
    tagPenNode pen;
    decodePenNode(bytes.data(), bytes.size(), pen);
    // The index comes from the record and selects an element of m_PenData, so it is checked before
    // the store; a rejected record leaves both pens unchanged.
    if (pen.PenIndex != 0 && pen.PenIndex != 1) {
        qWarning("tbF$: pen index %d is neither pen slot; record ignored", pen.PenIndex);
        return;
    }
    m_PenData[pen.PenIndex] = pen;
}

void CTablet::SendPressureHold(bool hold)
{
    m_PressureHold = hold ? 1 : 0;
}

void CTablet::SendChangeBEMode(bool eraser)
{
    // Key 14 is also what the eraser function posts in SetPenMode.
    m_EventPort->HIDPostKey(14, eraser);
}

// ---- Displays ---------------------------------------------------------------

void CTablet::SortQRectRect(CGRect *table, CGRect *scratch, int count)
{
    // Row 0 holds the whole area and stays put, so rows 1 to count are sorted, by x and then y.
    // Lefts of 1920, 0 and -1280 end as -1280, 0 and 1920.
    for (int i = 1; i < count && i <= kDisplayTableSize - 2; ++i) {
        for (int j = i + 1; j <= count && j <= kDisplayTableSize - 1; ++j) {
            const bool greater = table[i].x > table[j].x
                || (table[i].x == table[j].x && table[i].y > table[j].y);
            if (greater) {
                *scratch = table[i];
                table[i] = table[j];
                table[j] = *scratch;
            }
        }
    }
}

void CTablet::GetMainScreenRect()
{
    constexpr int kMaxOnline = 10;
    platform::Displays &displays = platform::displays();
    platform::DisplayInfo list[kMaxOnline];
    const int online = displays.onlineDisplays(list, kMaxOnline);
    // Keeps the loops below inside list when more displays are online than it holds.
    const int count = std::min(online, kMaxOnline);
    if (online > kMaxOnline)
        qWarning("GetMainScreenRect: %d displays online, the first %d are used", online, kMaxOnline);
    if (count > kDisplayTableSize - 1)
        qWarning("GetMainScreenRect: the display table holds %d displays; display %d counts only "
                 "in the whole area",
                 kDisplayTableSize - 1, count);

    // The union starts as the empty rectangle at the origin.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Displays at (0, 0) of 1920x1080 and at (-1280, 0) of 1280x1024 give a union from (-1280, 0),
    // 3200 wide and 1080 high. A display without a table row still widens it.
    for (int i = 0; i < count; ++i) {
        const platform::DisplayInfo &d = list[i];
        if (i + 1 < kDisplayTableSize)
            m_DisplayTable[i + 1] = {d.x, d.y, d.width, d.height};
        x0 = std::min(x0, d.x);
        y0 = std::min(y0, d.y);
        x1 = std::max(x1, d.x + d.width);
        y1 = std::max(y1, d.y + d.height);
    }
    // Clears rows left over from a layout with more displays.
    for (int i = count + 1; i < kDisplayTableSize; ++i)
        m_DisplayTable[i] = CGRect();
    if (count == 0)
        x0 = y0 = x1 = y1 = 0;
    m_DisplayTable[0] = {x0, y0, x1 - x0, y1 - y0};
    m_ScreenArea = {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};

    CGRect scratch;
    // Only the table is reordered; list keeps its order, and m_DisplayIndex below counts in list,
    // not in the sorted table.
    SortQRectRect(m_DisplayTable, &scratch, std::min(count, kDisplayTableSize - 1));

    // A pen display's own screen, by its product name.
    const uint16_t pid = m_ProductID;
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        const QString name = displays.productName(list[i].id);
        // Two of the names count only together with certain product IDs; QMD2412 matches whatever
        // the ID.
        const bool match = (name.contains(QLatin1String("Pen DisplayZiruz")) && (pid == 0x520A || pid == 0x520D))
            || name.contains(QLatin1String("QMD2412"))
            || (name.contains(QLatin1String("Pen DisplayNessa")) && (pid == 0x520B || pid == 0x520C));
        if (!match)
            continue;
        m_DisplayArea = {list[i].x, list[i].y, list[i].width, list[i].height};
        m_DisplayIndex = i;
        m_DisplayRotation = static_cast<int32_t>(list[i].rotation);
        // Nothing here resets this flag, so a later run without a match keeps the last area
        // instead of taking a fallback.
        m_DisplayFound = 1;
        found = true;
    }
    // A touch monitor that was never matched takes the last listed display, but only if there are
    // at least two.
    if (!found && count >= 2 && IsTouchMonitor() && !m_DisplayFound) {
        const platform::DisplayInfo &last = list[count - 1];
        m_DisplayArea = {last.x, last.y, last.width, last.height};
        m_DisplayIndex = count - 1;
    } else if (!found && !m_DisplayFound && IsPenDisplay() && count > 0) {
        // Without a screen of its name the pen would map onto an empty area
        // and never leave the top left corner: it takes the primary display.
        int primary = 0;
        // If no ID equals the main display's, primary stays 0 and the first listed display is
        // used.
        for (int i = 0; i < count; ++i) {
            if (list[i].id == displays.mainDisplay()) {
                primary = i;
                break;
            }
        }
        const platform::DisplayInfo &d = list[primary];
        m_DisplayArea = {d.x, d.y, d.width, d.height};
        m_DisplayIndex = primary;
    }
    if (!found && !m_DisplayFound && IsPenDisplay()) {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << QLatin1Char('"') + displays.productName(list[i].id) + QLatin1Char('"');
        LogScreensSeen(names.join(QLatin1String(", ")));
    }
    if (found)
        GetScreenInfo();
}

void CTablet::LogScreensSeen(const QString &seen)
{
    // Said once per layout: the display callback runs this on every change.
    if (seen == m_ScreensSeenLogged)
        return;
    m_ScreensSeenLogged = seen;
    // The index is printed counting from 1. The temporary string lives until the call ends, so the
    // pointer passed to qWarning stays valid.
    qWarning("Pen display %04x: no screen is named as its own (screens seen: %s); its pen maps onto "
             "display %d at (%g, %g)",
             m_ProductID, qUtf8Printable(seen.isEmpty() ? QStringLiteral("none") : seen), m_DisplayIndex + 1,
             m_DisplayArea.x, m_DisplayArea.y);
}

void CTablet::TouchPanelCalibrateAPoint(long x, long y, long *outX, long *outY) const
{
    if (!m_CalibrationOn) {
        *outX = x;
        *outY = y;
        return;
    }
    // The point is scaled about the tablet's centre, which the XLC and YLC factors shift. With
    // MaxX 40000, XLC 1.5 and KX 2, x 30000 becomes 30000 + 10000 / 2 = 35000.
    const int64_t hx = m_MaxX / 2, hy = m_MaxY / 2;
    const float cx = float(m_MaxX) * m_fXLC * 0.5f + float(x - hx) / m_fKX;
    const float cy = float(m_MaxY) * m_fYLC * 0.5f + float(y - hy) / m_fKY;
    // A tiny scale throws the point far off the tablet, even to infinity; it
    // must land on the side it was thrown to. A negative result becomes 1.
    auto toLong = [](float v) -> long {
        // Written as a negated comparison so that NaN also gives 1; values between -1 and 0
        // truncate to 0.
        if (!(v > -1.0f))
            return 1;
        // As a float the maximum rounds up to a power of two, so this catches each value the cast
        // could not hold.
        if (v >= float(std::numeric_limits<long>::max()))
            return std::numeric_limits<long>::max();
        return static_cast<long>(v);
    };
    *outX = toLong(cx);
    *outY = toLong(cy);
}

} // namespace quill::driver
