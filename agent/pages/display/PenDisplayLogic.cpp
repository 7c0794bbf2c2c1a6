/*
 * Holds the rules and arithmetic of the pen-display page as functions that touch no device, widget
 * or file. They choose the next display-switch target, convert rotations and sleep times, build
 * picture commands and compute calibration and overlay geometry. Numbers bound for a command byte
 * are clamped before they are narrowed. The calibration functions share one order of points, so a
 * change to it must be made in all of them.
 */
#include "agent/pages/display/PenDisplayLogic.h"

#include "agent/store/TabletXMLData.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace quill::pendisplay {

bool isPenDisplayType(int type)
{
    return type == 0x30 || type == 0x32;
}

bool isPenTabletType(int type)
{
    return type >= 0x10 && type <= 0x1F;
}

// ---- Display switch ----

bool isExcludedTarget(const DisplaySwitchState &s, int c)
{
    // A set bit excludes its target: mask 4 excludes target 2. Only 0..9 can be excluded, so
    // target 10 is always allowed here.
    return s.hasRecord && c >= 0 && c <= 9 && c <= s.screenCount && (s.mask >> c & 1);
}

DisplaySwitchStep nextDisplaySwitch(const DisplaySwitchState &s)
{
    DisplaySwitchStep step;
    const int n = s.screenCount;
    if (!s.penDisplay) {
        // Other devices step through 0..n and round again, ignoring mask and own screen: with two
        // screens 0, 1, 2, 0.
        step.kind = s.kind + 1 > n ? 0 : s.kind + 1;
        return step;
    }
    if (n <= 1) {
        step.kind = s.kind;
        step.flag = false;
        return step;
    }
    // Targets end at 10 even with more screens; after the last comes 0.
    const auto next = [n](int k) { return (k + 1 > n || k + 1 > 10) ? 0 : k + 1; };
    const auto skipped = [&s](int c) { return c == s.ownScreen || isExcludedTarget(s, c); };
    // At most one lap: a kind outside the table would otherwise never come round.
    int kind = s.kind;
    int c = next(s.kind);
    // With three screens, own screen 1 and mask 4, a start at 0 passes over 1 and 2 and takes 3.
    // Coming back to the start means there is no other target, and the kind stays.
    for (int lap = 0; lap <= n + 1 && c != s.kind; ++lap) {
        if (!skipped(c)) {
            kind = c;
            break;
        }
        c = next(c);
    }
    step.kind = kind;
    // Tested again because the search may have kept the old kind: if that is the display's own
    // screen or an excluded one, the flag is off.
    step.flag = !skipped(kind);
    step.send = true;
    return step;
}

// Checked means the target takes part. The display's own screen and targets that do not exist show
// as checked whatever the mask says.
bool displaySwitchBoxChecked(int id, int ownScreen, bool hasRecord, int screenCount, int mask)
{
    if (id == ownScreen || !hasRecord || id > screenCount)
        return true;
    return !(mask >> id & 1);
}

// The box and the bit are opposites: checking 2 turns mask 4 into 0, unchecking 3 turns it into
// 12.
int toggledExclusionMask(int mask, int id, bool checked)
{
    if (id < 0 || id > 15)
        return mask;
    return checked ? (mask & ~(1 << id)) : (mask | 1 << id);
}

// ---- Rotation ----

int orientationForScreen(int rotation, bool flipped)
{
    return ((rotation % 4 + 4) % 4 + (flipped ? 2 : 0)) % 4;
}

// Undoes the half turn of orientationForScreen, since two half turns cancel out. Takes 0..3 only;
// callers reduce other counts first.
int rotationToSend(int quarterTurns, bool flipped)
{
    return flipped ? (quarterTurns + 2) % 4 : quarterTurns;
}

// ---- Picture commands ----

uint8_t gammaTenths(float gamma)
{
    // Tested first because rounding a NaN or an infinity to an integer has no defined result.
    if (!std::isfinite(gamma))
        return 22;
    // Rounded, not cut: 2.3 in single precision is slightly less, and cutting would give 22
    // instead of 23.
    const long tenths = std::lround(double(gamma) * 10.0);
    return uint8_t(std::clamp<long>(tenths, 11, 30));
}

namespace {

// Clamps before narrowing; 300 would otherwise wrap to 44.
uint8_t byteOf(int v, int lo, int hi)
{
    return uint8_t(std::clamp(v, lo, hi));
}

} // namespace

// Presets 0..9 need one command. For 10 and 11 the record's colour, gamma, brightness and contrast
// go out first and the 240 command closes the list; without a record only that one is sent. Any
// other preset gives an empty list.
QVector<PictureCommand> presetApplyCommands(int preset, const tagTablet_XMLData *record)
{
    QVector<PictureCommand> out;
    if (preset >= 0 && preset <= 9) {
        out.append({1, 1, 1, 0, uint8_t(preset), 0});
        return out;
    }
    if (preset != 10 && preset != 11)
        return out;
    if (record) {
        if (record->ColorMode == 1) {
            out.append({1, 1, 3, 1, 1, byteOf(record->ColorR, 0, 255)});
            out.append({1, 1, 3, 1, 2, byteOf(record->ColorG, 0, 255)});
            out.append({1, 1, 3, 1, 3, byteOf(record->ColorB, 0, 255)});
        } else {
            out.append({1, 1, 2, 0, byteOf(record->Temperature, 1, 6), 0});
        }
        out.append({1, 2, 0, 0, gammaTenths(record->Gamma), 0});
        out.append({1, 3, 0, 0, byteOf(record->Brightness, 0, 100), 0});
        out.append({1, 4, 0, 0, byteOf(record->Contrast, 0, 100), 0});
    }
    out.append({0, 240, 0, 0, 0, 0});
    return out;
}

// The same colour values as in presetApplyCommands, but with 2 as first field, as in
// previewCommand. Gamma, brightness and contrast are not included.
QVector<PictureCommand> storedModePreviews(const tagTablet_XMLData &record)
{
    if (record.ColorMode == 1)
        return {{2, 1, 3, 1, 1, byteOf(record.ColorR, 0, 255)},
                {2, 1, 3, 1, 2, byteOf(record.ColorG, 0, 255)},
                {2, 1, 3, 1, 3, byteOf(record.ColorB, 0, 255)}};
    return {{2, 1, 2, 0, byteOf(record.Temperature, 1, 6), 0}};
}

// Translates the codes that ModePreference emits through SetCustomRgb. An unknown code returns
// false and leaves out as it was.
bool previewCommand(int code, int value, PictureCommand &out)
{
    const uint8_t v = uint8_t(std::clamp(value, 0, 255));
    switch (code) {
    case 121: out = {2, 1, 2, 0, v, 0}; return true;
    case 130: out = {2, 1, 3, 255, 255, 0}; return true;
    case 131: out = {2, 1, 3, 1, 1, v}; return true;
    case 132: out = {2, 1, 3, 1, 2, v}; return true;
    case 133: out = {2, 1, 3, 1, 3, v}; return true;
    case 200: out = {2, 2, 0, 0, v, 0}; return true;
    case 300: out = {2, 3, 0, 0, v, 0}; return true;
    case 400: out = {2, 4, 0, 0, v, 0}; return true;
    default: return false;
    }
}

bool presetMarker(int preset, PresetMarker &out)
{
    if (preset >= 1 && preset <= 6) {
        out = {preset - 1, preset};
        return true;
    }
    switch (preset) {
    case 7: out = {10, 12}; return true;
    case 8: out = {8, 10}; return true;
    case 9: out = {6, 7}; return true;
    case 10:
    case 11: out = {9, 11}; return true;
    default: return false;
    }
}

const QVector<int> &markerNumbers()
{
    static const QVector<int> numbers{1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12};
    return numbers;
}

// The quotes belong to the placeholder and vanish with it: the name Custom gives "now Custom ." at
// the end of the default text. A template without the placeholder is returned unchanged.
QString colorApplyMessage(const QString &templateText, const QString &name)
{
    QString text = templateText.isEmpty() ? QStringLiteral("The color setting is now \"#1\" .") : templateText;
    const QString placeholder = QStringLiteral("\"#1\"");
    const int at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), name);
    return text;
}

QString colorDateNote(const QString &templateText, const QString &date)
{
    QString text = templateText.isEmpty() ? QStringLiteral("Set on #1.") : templateText;
    const int at = text.lastIndexOf(QStringLiteral("#1"));
    if (at >= 0)
        text.replace(at, 2, date);
    return text;
}

// ---- Sleep time ----

int sleepMinutesForPosition(int position)
{
    return position >= 5 ? 0 : std::max(position, 1) * 30;
}

int sleepPositionForMinutes(int minutes)
{
    // These are the values that divide to 0, so 0 maps back to position 5. Otherwise the division
    // rounds down: 45 shows as 30 minutes.
    if (minutes >= -29 && minutes <= 29)
        return 5;
    // Longer than the slider's longest time shows that time, never Never.
    return std::clamp(minutes / 30, 1, 4);
}

// ---- Calibration ----

QVector<QPoint> calibrationTargets(int w, int h)
{
    // Top left, bottom left, bottom right, top right, centre. calibrationFactors picks points by
    // these indexes.
    return {QPoint(170, 170), QPoint(170, h - 170), QPoint(w - 170, h - 170), QPoint(w - 170, 170),
            QPoint(w / 2, h / 2)};
}

// Squares of 120 centred on the targets, in the same order. Right and bottom are inclusive: at a
// width of 1920 from 0, 1919 - 229 + 60 is 1750, the target's 1920 - 170.
QVector<QRect> calibrationHitSquares(const QRect &screen)
{
    const int x1 = screen.left(), y1 = screen.top(), x2 = screen.right(), y2 = screen.bottom();
    const int w = screen.width(), h = screen.height();
    const auto square = [](int left, int top) { return QRect(left, top, 120, 120); };
    return {square(x1 + 110, y1 + 110), square(x1 + 110, y2 - 229), square(x2 - 229, y2 - 229),
            square(x2 - 229, y1 + 110), square(x1 + w / 2 - 60, y1 + h / 2 - 60)};
}

float saneCalibrationFactor(float value)
{
    return (std::isfinite(value) && value >= 0.0f && value <= 2.0f) ? value : 1.0f;
}

CalibrationFactors saneCalibrationFactors(CalibrationFactors f)
{
    return {saneCalibrationFactor(f.kx), saneCalibrationFactor(f.ky), saneCalibrationFactor(f.xlc),
            saneCalibrationFactor(f.ylc)};
}

// kx and ky are the mean of two opposite measured spans over the target span: spans of 1600
// against 1580 give 3200 / 3160, about 1.013. xlc and ylc compare the centre points. A zero
// divisor gives a non-finite value, which the final check turns into 1.
CalibrationFactors calibrationFactors(const QVector<QPoint> &p, const QVector<QPoint> &t)
{
    if (p.size() < 5 || t.size() < 5)
        return {};
    CalibrationFactors f;
    f.kx = float((p[2].x() - p[1].x()) + (p[3].x() - p[0].x())) / float(2 * (t[3].x() - t[0].x()));
    f.ky = float((p[2].y() - p[3].y()) + (p[1].y() - p[0].y())) / float(2 * (t[1].y() - t[0].y()));
    f.xlc = float(t[4].x()) / float(p[4].x());
    f.ylc = float(t[4].y()) / float(p[4].y());
    return saneCalibrationFactors(f);
}

// ---- Cursor offset ----

bool insidePlot(int x, int y)
{
    return std::sqrt(double(x) * x + double(y) * y) < kPlotRadius;
}

bool plotOffset(const QPointF &pos, QPoint &offset)
{
    const int x = qRound(pos.x()) - kPlotRadius;
    const int y = qRound(pos.y()) - kPlotRadius;
    if (!insidePlot(x, y))
        return false;
    offset = QPoint(x, y);
    return true;
}

QPoint redDotPosition(int x, int y)
{
    return QPoint(185 + x, 137 + y);
}

// The area is 200 by 200 pixels, 497 and 119 from d. With d (100, 100), c (650, 300) and offset
// (5, -3) the result is (58, 78), relative to the area's corner.
bool previewCursorPosition(const QPoint &c, const QPoint &d, int x, int y, QPoint &out)
{
    const QRect area(QPoint(d.x() + 497, d.y() + 119), QPoint(d.x() + 696, d.y() + 318));
    if (!area.contains(c))
        return false;
    out = QPoint(c.x() + x - d.x() - 497, c.y() + y - d.y() - 119);
    return true;
}

// ---- Precision mode ----

QPoint precisionFramePosition(const QPoint &cursor, int w, int h)
{
    const int cx = cursor.x(), cy = cursor.y();
    int b = 0;
    if (cx > 160)
        b = cx + 160 <= w ? cx - 160 : w - kPrecisionFrameWidth;
    int s = 0;
    if (cy > 112)
        s = cy + 112 <= h ? cy - 112 : h - kPrecisionFrameHeight;
    return QPoint(std::max(b, 0), std::max(s, 0));
}

// Finds the first physical rectangle that holds the screen's bottom right corner and scales by the
// two widths; with none, the screen is used at scale 1. For 3840 over 1920, both at the origin,
// frame (100, 50) gives (200, 130) and 640 by 420; the 15 rows above the area are scaled too.
QRect precisionRect(const QRect &screen, const QVector<QRect> &physical, const QPoint &frame)
{
    const int w = std::max(screen.width(), 1);
    QRect target = screen;
    float scale = 1.0f;
    for (const QRect &p : physical) {
        if (p.isValid() && p.contains(screen.bottomRight())) {
            target = p;
            scale = float(p.width()) / float(w);
            break;
        }
    }
    const int x = int(float(target.left()) + float(frame.x()) * scale);
    const int y = int(float(target.top()) + float(frame.y() + 15) * scale);
    const int width = int(std::floor(320.0f * scale + 0.5f));
    const int height = int(std::floor(210.0f * scale + 0.5f));
    return QRect(x, y, width, height);
}

} // namespace quill::pendisplay
