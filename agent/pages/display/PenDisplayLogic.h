#pragma once
// The pen-display page's rules without pixels: the display-switch walk, the
// exclusion boxes, the rotation, the picture commands and the preset markers,
// the sleep positions, the calibration targets and factors, the cursor-offset
// plot and the precision frame. The main window and the dialogs call them;
// the tests call them without a window.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>

#include <cstdint>

namespace quill {

struct tagTablet_XMLData;

namespace pendisplay {

// Device classes as the pages test them.
bool isPenDisplayType(int type);          // 0x30 and 0x32
bool isPenTabletType(int type);           // 0x10 to 0x1F

// ---- Display switch ----

struct DisplaySwitchState
{
    bool penDisplay = false;
    int kind = 0;           // mapping kind now
    int screenCount = 0;
    int ownScreen = 0;      // 1..n, 0 = not bound
    bool hasRecord = true;
    int mask = 0;           // DisbleChangeScreen
};

struct DisplaySwitchStep
{
    int kind = 0;
    bool flag = false;      // the display-switch flag after the step
    bool send = false;      // a pen display with more than one screen tells the driver
};

// True when target `c` is taken out of the display switch by the mask.
bool isExcludedTarget(const DisplaySwitchState &s, int c);
// One step of the display switch (see MainWindow::ChangeMappingScreen).
DisplaySwitchStep nextDisplaySwitch(const DisplaySwitchState &s);

// The state of the exclusion box `id`.
bool displaySwitchBoxChecked(int id, int ownScreen, bool hasRecord, int screenCount, int mask);
// The mask after the user ticked (checked) or cleared box `id`.
int toggledExclusionMask(int mask, int id, bool checked);

// ---- Rotation ----

// The stored orientation of a pen display whose screen turns `rotation`.
int orientationForScreen(int rotation, bool flipped);
// The rotation asked of the driver for the orientation the user chose.
int rotationToSend(int quarterTurns, bool flipped);

// ---- Picture commands (the six bytes after 02 B5) ----

struct PictureCommand
{
    uint8_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    bool operator==(const PictureCommand &o) const
    {
        return a == o.a && b == o.b && c == o.c && d == o.d && e == o.e && f == o.f;
    }
    bool operator!=(const PictureCommand &o) const { return !(*this == o); }
};

// Gamma in tenths as the display takes it: rounded (2.3 is 23), and kept
// within the display's 11..30, so a damaged value never leaves the range.
uint8_t gammaTenths(float gamma);
// The commands of an APPLY of `preset`; `record` may be null.
QVector<PictureCommand> presetApplyCommands(int preset, const tagTablet_XMLData *record);
// The previews of a confirmed user-mode dialog in which no mode was picked.
QVector<PictureCommand> storedModePreviews(const tagTablet_XMLData &record);
// The preview of the user-mode dialog's code; false for an unknown code.
bool previewCommand(int code, int value, PictureCommand &out);

// The colour list's row and marker of a preset; false for a preset that has none.
struct PresetMarker
{
    int row = -1;
    int marker = 0;         // the n of RgbAppliedBtnDis<n>
};
bool presetMarker(int preset, PresetMarker &out);
// The eleven marker numbers, in list order.
const QVector<int> &markerNumbers();
constexpr int kGapRow = 7;

// "The color setting is now "#1" ." with the quoted placeholder replaced.
QString colorApplyMessage(const QString &templateText, const QString &name);
// "Set on #1." with its last #1 replaced by the date ("yyyy-MM-dd").
QString colorDateNote(const QString &templateText, const QString &date);

// ---- Sleep time ----

int sleepMinutesForPosition(int position);
int sleepPositionForMinutes(int minutes);

// ---- Calibration ----

constexpr int kCalibrationMinWidth = 341;   // narrower screens cannot hold the targets

struct CalibrationFactors
{
    float kx = 1, ky = 1, xlc = 1, ylc = 1;
};

// The five targets in window coordinates of a w x h screen.
QVector<QPoint> calibrationTargets(int w, int h);
// The five 120 px hit squares in global coordinates.
QVector<QRect> calibrationHitSquares(const QRect &screen);
// A factor that is not finite, negative or above 2 is 1.
float saneCalibrationFactor(float value);
CalibrationFactors saneCalibrationFactors(CalibrationFactors f);
// The factors from five measured points against the five targets.
CalibrationFactors calibrationFactors(const QVector<QPoint> &points, const QVector<QPoint> &targets);

// ---- Cursor offset ----

constexpr int kPlotRadius = 45;
// The offset of a press at `pos` in the plot's coordinates; false outside the circle.
bool plotOffset(const QPointF &pos, QPoint &offset);
bool insidePlot(int x, int y);
// The red dot's top-left in the grey box for an offset.
QPoint redDotPosition(int x, int y);
// Where the preview shows the cursor, in the preview area's coordinates, for
// the cursor `c` and the dialog at `d`; false when the cursor is outside it.
bool previewCursorPosition(const QPoint &c, const QPoint &d, int x, int y, QPoint &out);

// ---- Precision mode ----

constexpr int kPrecisionFrameWidth = 320;
constexpr int kPrecisionFrameHeight = 225;
// The frame's top-left in window coordinates for the cursor at `cursor`
// (relative to the screen) on a w x h screen.
QPoint precisionFramePosition(const QPoint &cursor, int w, int h);
// The precision area in the driver's coordinates. `screen` is the window's
// screen (logical), `physical` the driver's screens 1..9; with no physical
// screen holding the logical one's bottom-right corner the logical screen is
// used at scale 1.
QRect precisionRect(const QRect &screen, const QVector<QRect> &physical, const QPoint &frame);

} // namespace pendisplay
} // namespace quill
