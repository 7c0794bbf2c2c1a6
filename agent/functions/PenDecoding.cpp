// The executor's own reading of a pen report: the tablet point mapped onto
// the desktop, the tilt, the pressure after the pen's curve and the relative
// motion. The driver maps and shapes pressure for the system's events itself;
// this serves the diagnostic window, the pen displays and the pen buttons.

#include "agent/functions/CAction.h"

#include "agent/store/AssignmentSlots.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"

#include <QDebug>

#include <cmath>
#include <mutex>
#include <tuple>

namespace quill {

namespace {

// The group of the eraser function: an eraser end holding it erases.
constexpr int16_t kEraserGroupId = 7;

// Pen state shared by every executor.
std::atomic<bool> g_thinPenInRange{false};
std::atomic<bool> g_substituted{false};

struct RelativeTracker
{
    std::mutex lock;
    int state = -1;
    int32_t anchorX = 0, anchorY = 0;
    int32_t sumX = 0, sumY = 0;
};

RelativeTracker &tracker()
{
    static RelativeTracker t;
    return t;
}

// A tablet rectangle in counts, edges included.
struct Span
{
    int64_t left = 0, top = 0, right = -1, bottom = -1;
    bool contains(int64_t x, int64_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

constexpr double kCountLimit = 2147483647.0;

// ⌊v⌋ as a count; false for NaN, infinities and what no count can hold.
bool floorCount(double v, int64_t &out)
{
    if (!std::isfinite(v) || v < -kCountLimit || v > kCountLimit)
        return false;
    out = int64_t(std::floor(v));
    return true;
}

int16_t relativeStep(int32_t sum, int16_t speed)
{
    const double v = std::trunc(double(sum / 19) * double(speed) * 0.25);
    return int16_t(qBound(-32768.0, v, 32767.0));
}

int8_t scaledTilt(int8_t raw, float factor)
{
    const double v = std::floor(double(raw) * double(factor));
    if (!std::isfinite(v))
        return 0;
    return int8_t(qBound(-60.0, v, 60.0));
}

// The pressure after a quadratic Bézier curve from (p0, 0) through the
// control point (px, 1 - py) to (p2, 1), solved for the input t.
double curveOutput(const tagPressBezier &c, double t)
{
    const double p0 = c.p0, px = c.px, py = c.py, p2 = c.p2;
    const double a = p0 - 2 * px + p2;
    double u;
    if (a == 0) {
        if (p0 == px)
            return t; // a straight line through its own control point
        u = (p0 - t) / (2 * (p0 - px));
    } else {
        u = (p0 - px + std::sqrt(std::max(0.0, t * a - p0 * p2 + px * px))) / a;
    }
    if (!std::isfinite(u))
        return t;
    u = qBound(0.0, u, 1.0);
    const double y = u * u + 2 * u * (1 - u) * (1 - py);
    return std::isfinite(y) ? y : t;
}

bool screenEntry(int index, QRect &out)
{
    if (index < 0 || index >= kDisplayEntries)
        return false;
    out = CGlobalData::ScreenArray[index];
    return true;
}

// A pen point on its way from tablet counts to the desktop, as the steps of
// the pen parse hand it on.
struct PenMapping
{
    // The point and the tilt, turned to the tablet's orientation.
    int64_t x = 0, y = 0;
    int8_t tiltX = 0, tiltY = 0;
    // The tablet as the user holds it: its counts and its size.
    int64_t heldWidth = 0, heldHeight = 0;
    double heldSizeX = 0, heldSizeY = 0;
    // The work area: its extent in counts inside the scroll margins, and
    // its place on the held tablet.
    int64_t areaWidth = 0, areaHeight = 0;
    Span area;
};

// What each pen keeps in the mapping record.
struct PenChoices
{
    bool disableTilt = false;
    bool disableTip = false;
    bool relative = false;
    int16_t speed = 0;
};

PenChoices penChoices(const tagTabletConfig &c, bool thin)
{
    PenChoices p;
    p.disableTilt = thin ? c.ThinPen_DisablePenTilt : c.LargePen_DisablePenTilt;
    p.disableTip = thin ? c.ThinPen_DisableTipClick : c.LargePen_DisableTipClick;
    p.relative = thin ? c.ThinPen_RelativeCoords : c.LargePen_RelativeCoords;
    p.speed = thin ? c.ThinPen_Speed : c.LargePen_Speed;
    return p;
}

// Why no report of this device can be mapped with this record; nullptr when
// it can.
const char *whyUnmappable(const tagTabletConfig &c, const tagDeviceAttributes &identity, bool penDisplay)
{
    const int orientation = c.Orientation;
    if (orientation < 0 || orientation > 3)
        return "orientation outside 0 to 3";
    if (identity.MaxPressure == 0 || identity.Width == 0 || identity.Height == 0 || identity.LDPI == 0 ||
        identity.MaxX == 0 || identity.MaxY == 0)
        return "a size of the device is 0";
    if (penDisplay && (c.fKX == 0 || c.fKY == 0 || !std::isfinite(c.fKX) || !std::isfinite(c.fKY)))
        return "a zoom factor is 0";
    return nullptr;
}

// The report's point and tilt turned by the tablet's quarter turns, written
// back into the record (the windows read it there), and the tablet's extent
// as the user holds it.
PenMapping turnToOrientation(TabletDataEX &record, const tagDeviceAttributes &identity, int orientation)
{
    const int64_t W = identity.MaxX, H = identity.MaxY;
    const double U = identity.Width, V = identity.Height;
    int64_t X = record.nX, Y = record.nY;
    int8_t tx = int8_t(record.cTiltX), ty = int8_t(record.cTiltY);
    const bool tilted = tx != 0 || ty != 0;
    switch (orientation) {
    case 1:
        std::tie(X, Y) = std::make_pair(H - Y, X);
        if (tilted)
            std::tie(tx, ty) = std::make_pair(int8_t(-ty), tx);
        break;
    case 2:
        X = W - X;
        Y = H - Y;
        if (tilted) {
            tx = int8_t(-tx);
            ty = int8_t(-ty);
        }
        break;
    case 3:
        std::tie(X, Y) = std::make_pair(Y, W - X);
        if (tilted)
            std::tie(tx, ty) = std::make_pair(ty, int8_t(-tx));
        break;
    default:
        break;
    }
    X = std::max<int64_t>(0, X);
    Y = std::max<int64_t>(0, Y);
    record.nX = uint32_t(std::min<int64_t>(X, UINT32_MAX));
    record.nY = uint32_t(std::min<int64_t>(Y, UINT32_MAX));
    record.cTiltX = uint8_t(tx);
    record.cTiltY = uint8_t(ty);

    PenMapping m;
    m.x = X;
    m.y = Y;
    m.tiltX = tx;
    m.tiltY = ty;
    const bool turned = orientation == 1 || orientation == 3;
    m.heldWidth = turned ? H : W;
    m.heldHeight = turned ? W : H;
    m.heldSizeX = turned ? V : U;
    m.heldSizeY = turned ? U : V;
    return m;
}

// The work area's extent in counts inside the scroll margins `sx`, `sy`;
// false when it cannot be measured.
bool measureWorkArea(const tagTabletConfig &c, const tagDeviceAttributes &identity, double sx, double sy,
                     PenMapping &m)
{
    const int64_t W = identity.MaxX, H = identity.MaxY;
    const double U = identity.Width, V = identity.Height;
    const double C = c.TW, D = c.TH;
    return floorCount(double(W) * C * (1 - 2 * sx) / U, m.areaWidth) &&
           floorCount(double(H) * D * (1 - 2 * sy) / V, m.areaHeight);
}

// A pen display's calibration: the point zoomed about the work area's
// middle and shifted.
void zoomForCalibration(const tagTabletConfig &c, PenMapping &m)
{
    const double zx = c.fKX, zy = c.fKY, sX = c.fXLC, sY = c.fYLC;
    auto zoom = [](int64_t p, double extent, double z, double s) -> int64_t {
        if (!(double(p) > extent / (2 * z) - s * extent / 2))
            return 0;
        int64_t out = 0;
        return floorCount((double(p) - extent / 2) / z + s * extent / 2, out) ? std::max<int64_t>(0, out) : 0;
    };
    m.x = zoom(m.x, double(m.areaWidth), zx, sX);
    m.y = zoom(m.y, double(m.areaHeight), zy, sY);
}

// The work area's place on the held tablet, in counts; false when it cannot
// be measured.
bool placeWorkArea(const tagTabletConfig &c, const tagDeviceAttributes &identity, double sx, double sy,
                   PenMapping &m)
{
    const double A = c.TX, B = c.TY, C = c.TW, D = c.TH;
    int64_t width = 0, height = 0;
    if (!floorCount((A + C * sx) * identity.LDPI / 100, m.area.left) ||
        !floorCount((B + D * sy) * identity.LDPI / 100, m.area.top) ||
        !floorCount(C * (1 - 2 * sx) * double(m.heldWidth) / m.heldSizeX + 1, width) ||
        !floorCount(D * (1 - 2 * sy) * double(m.heldHeight) / m.heldSizeY + 1, height))
        return false;
    m.area.right = m.area.left + width - 1;
    m.area.bottom = m.area.top + height - 1;
    return true;
}

// The whole held tablet as the work area: a pen display's pen that works on
// another screen, or left its own area, uses all of it.
bool takeWholeTablet(PenMapping &m)
{
    int64_t w = 0, h = 0;
    if (!floorCount(double(m.heldWidth) * double(m.heldWidth) / m.heldSizeX, w) ||
        !floorCount(double(m.heldHeight) * double(m.heldHeight) / m.heldSizeY, h))
        return false;
    m.area = Span{0, 0, w - 1, h - 1};
    m.areaWidth = m.heldWidth;
    m.areaHeight = m.heldHeight;
    return true;
}

// Keeps the point inside the work area: a pen display bound to a screen
// takes the whole tablet while its own screen is inactive or the pen leaves
// the area; otherwise the point is held at the area's edge. The reason the
// report cannot be mapped, or nullptr.
const char *keepInsideWorkArea(PenMapping &m, bool boundPenDisplay, bool screenActive)
{
    if (boundPenDisplay && !screenActive && !takeWholeTablet(m))
        return "the pen display's area cannot be measured";
    if (m.area.contains(m.x, m.y)) {
        g_substituted = false;
    } else {
        if (boundPenDisplay) {
            if (!takeWholeTablet(m))
                return "the pen display's area cannot be measured";
            g_substituted = true;
        }
        m.x = qBound(m.area.left, m.x, std::max(m.area.left, m.area.right));
        m.y = qBound(m.area.top, m.y, std::max(m.area.top, m.area.bottom));
    }
    return nullptr;
}

} // namespace

bool CAction::RefuseMapping(const tagTablet_XMLData *tablet, const char *why)
{
    if (!m_LoggedBadMapping.contains(tablet)) {
        m_LoggedBadMapping.insert(tablet);
        qWarning() << "pen report of device" << m_nProductId << "not mapped:" << why;
    }
    return false;
}

bool CAction::ParsePenData(TabletDataEX &record, tagDeviceAttributes &identity, tagTablet_XMLData *tablet)
{
    if (!tablet)
        return false;
    // The window changes the mapping while the worker decodes: one copy,
    // taken as MappingFields.h says, serves the whole report.
    const tagMappingFields mapping = readMapping(*tablet);
    const tagTabletConfig &c = mapping.config;
    const bool penDisplay = identity.TabletType == 48 || identity.TabletType == 50;
    if (const char *why = whyUnmappable(c, identity, penDisplay))
        return RefuseMapping(tablet, why);

    const double sx = m_fWorkAreaScrollX, sy = m_fWorkAreaScrollY;
    PenMapping m = turnToOrientation(record, identity, c.Orientation);
    if (!measureWorkArea(c, identity, sx, sy, m))
        return RefuseMapping(tablet, "the work area cannot be measured");
    if (penDisplay)
        zoomForCalibration(c, m);

    const uint8_t status = record.bStatus;
    const tagPenNode *pen = NotePenInUse(status);
    const PenChoices choices = penChoices(c, m_nPenIndex == 1);
    const float tiltFactor = pen ? pen->Tilt : 0.0f;
    m_MultiData.cTiltX = choices.disableTilt ? 0 : scaledTilt(m.tiltX, tiltFactor);
    m_MultiData.cTiltY = choices.disableTilt ? 0 : scaledTilt(m.tiltY, tiltFactor);

    const int displayNumber = m_nFirstDisplay > 0 ? m_nFirstDisplay : m_nSecondDisplay;
    if (!placeWorkArea(c, identity, sx, sy, m))
        return RefuseMapping(tablet, "the work area cannot be measured");
    if (const char *why = keepInsideWorkArea(m, penDisplay && displayNumber > 0, mapping.screenActive))
        return RefuseMapping(tablet, why);
    if (m.areaWidth <= 0 || m.areaHeight <= 0)
        return RefuseMapping(tablet, "the work area is empty");
    // The point across the work area, in counts of the held tablet.
    const uint64_t px = uint64_t(m.heldWidth) *
                        uint64_t(std::min<int64_t>(std::max<int64_t>(0, m.x - m.area.left), m.areaWidth)) /
                        uint64_t(m.areaWidth);
    const uint64_t py = uint64_t(m.heldHeight) *
                        uint64_t(std::min<int64_t>(std::max<int64_t>(0, m.y - m.area.top), m.areaHeight)) /
                        uint64_t(m.areaHeight);

    if (choices.relative)
        MoveRelative(px, py, status, choices.speed);
    else if (const char *why = PlaceOnScreen(c, mapping.screenActive, penDisplay, displayNumber, px, py,
                                             m.heldWidth, m.heldHeight))
        return RefuseMapping(tablet, why);
    ShapePressure(record.nPressure, status, identity.MaxPressure, c, pen, choices.disableTip);
    return true;
}

const tagPenNode *CAction::NotePenInUse(uint8_t status)
{
    // Which pen, and whether its eraser end is in use.
    if (status == 0xC0) {
        m_nPenIndex = g_thinPenInRange.load() ? 1 : 0;
        m_bTipLatch = 0;
    } else if (status < 0x80) {
        m_nPenIndex = 1;
        g_thinPenInRange = true;
    } else {
        m_nPenIndex = 0;
        g_thinPenInRange = false;
    }
    const tagPenNode *pen = CurrentPen(m_pCurTabletAppConfig);
    if (status != 0xC0 && (status & 0x40)) {
        m_bEraserEndInUse = 1;
        m_MultiData.bEraser = 1;
        m_bEraserEndErases = (pen && assignmentGroup(pen->PenBtn[0].Key) == kEraserGroupId) ? 1 : 0;
    } else {
        m_bEraserEndInUse = 0;
        m_MultiData.bEraser = 0;
        m_bEraserEndErases = 0;
    }
    return pen;
}

void CAction::MoveRelative(uint64_t px, uint64_t py, uint8_t status, int16_t speed)
{
    RelativeTracker &t = tracker();
    std::lock_guard<std::mutex> hold(t.lock);
    const auto anchor = [&] {
        t.anchorX = int32_t(px);
        t.anchorY = int32_t(py);
        t.sumX = t.sumY = 0;
        m_MultiData.nRelativeX = m_MultiData.nRelativeY = 0;
    };
    const auto move = [&] {
        t.sumX = int32_t(int64_t(px) - t.anchorX + t.sumX);
        t.sumY = int32_t(int64_t(py) - t.anchorY + t.sumY);
        m_MultiData.nRelativeX = relativeStep(t.sumX, speed);
        m_MultiData.nRelativeY = relativeStep(t.sumY, speed);
    };
    if (t.state == -1 || t.state == 2)
        t.state = 0;
    else if (t.state == 0)
        t.state = 1;
    if (status == 0xC0) {
        t.state = 2;
        anchor();
    } else if (status & 1) {
        t.state = 3;
        move();
    } else if (t.state == 0) {
        anchor();
    } else {
        t.state = 1;
        move();
    }
}

const char *CAction::PlaceOnScreen(const tagTabletConfig &c, bool screenActive, bool penDisplay, int displayNumber,
                                   uint64_t px, uint64_t py, int64_t heldWidth, int64_t heldHeight)
{
    QRect entry;
    if (!screenEntry(c.ScreenId, entry) || entry.width() == 0)
        return "the mapped screen is empty";
    QRect target;
    if (c.PrecisionMode) {
        target = QRect(c.PrecisionRect[0], c.PrecisionRect[1], c.PrecisionRect[2], c.PrecisionRect[3]);
    } else if (!penDisplay) {
        target = QRect(c.SX, c.SY, c.SW, c.SH);
    } else if (!screenActive) {
        if (!screenEntry(displayNumber, target))
            return "the pen display's screen is unknown";
    } else if (g_substituted) {
        if (!screenEntry(m_nFirstDisplay, target))
            return "the pen display's screen is unknown";
    } else {
        target = entry;
    }
    const float sxOut = float(target.left()) + float(target.right() - target.left() + 1) * float(px) / float(heldWidth);
    const float syOut = float(target.top()) + float(target.bottom() - target.top() + 1) * float(py) / float(heldHeight);
    m_MultiData.fScreenX = qBound(double(target.left()), double(sxOut), double(std::max(target.left(), target.right())));
    m_MultiData.fScreenY = qBound(double(target.top()), double(syOut), double(std::max(target.top(), target.bottom())));
    QRect primary;
    if (screenEntry(CGlobalData::PrimaryID, primary)) {
        m_MultiData.nScreenWidth = primary.width();
        m_MultiData.nScreenHeight = primary.height();
    }
    return nullptr;
}

void CAction::ShapePressure(uint32_t raw, uint8_t status, uint32_t maxPressure, const tagTabletConfig &c,
                            const tagPenNode *pen, bool disableTip)
{
    int32_t pressure = 0;
    if (raw != 0) {
        if (c.DisablePressure) {
            pressure = int32_t(std::min<uint32_t>(maxPressure, 32767));
        } else if (disableTip) {
            pressure = 0;
        } else {
            const tagPressBezier curve = pen ? (m_bEraserEndInUse ? pen->EraseCurve : pen->PenCurve)
                                             : tagPressBezier{0, 0.5f, 0.5f, 1};
            const double t = double(raw) / double(maxPressure);
            pressure = int32_t(std::floor(qBound(0.0, curveOutput(curve, t), 1.0) * 8191));
        }
    }
    m_MultiData.nPressure = int16_t(pressure);
    m_MultiData.bStatus = (disableTip || pressure == 0) ? uint8_t(status & ~1) : status;
}

} // namespace quill
