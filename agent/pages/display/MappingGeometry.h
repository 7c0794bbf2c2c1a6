#pragma once
// The arithmetic of the mapping page and its two editors, without a window:
// fitting the desktop into a picture box, the mapped area as drawn, the
// choice the page shows for a stored mapping, the active tablet area with
// the screen's proportions, and the editors' corrections of typed and
// dragged areas. Rectangles are inclusive Qt rectangles; an area in global
// pixels or tablet units goes as (x, y, width, height).
//
// No size here is trusted to be non-zero: an empty desktop, an empty box or
// a zero-height mapped area gives a null or whole-tablet result instead of a
// division by zero, so nothing non-finite is drawn, written or sent.

#include <QRect>
#include <QRectF>
#include <QSize>

namespace quill {

// The desktop D scaled uniformly into a box B and centred in it.
struct DesktopFit
{
    bool valid = false;
    float scale = 1;           // desktop units per drawn pixel
    float width = 0;           // D.width / scale
    float height = 0;
    int left = 0, top = 0;     // the drawn desktop's corner
    QRect drawn;               // the drawn desktop
};
DesktopFit FitDesktop(const QRect &desktop, const QRect &box);

// A rectangle of the desktop as drawn, in single precision (the screens).
QRect DrawnRect(const QRect &r, const QRect &desktop, const DesktopFit &fit);

// An area (x, y, w, h) inside `bounds` as drawn in `picture`, in integer
// arithmetic. Serves the desktop (bounds = the desktop) and the tablet
// (bounds = (0, 0, TW - 1, TH - 1)).
QRect DrawnAreaInt(int x, int y, int w, int h, const QRect &bounds, const QRect &picture);

// The active tablet area (tablet units) as drawn in the picture P of the
// tablet's active surface, W x H the tablet's size; double precision.
QRect DrawnWorkArea(const QRectF &area, const QRect &picture, double W, double H);

// A stored mapping (kind 0..n: all displays or a screen) whose area is empty
// or does not lie inside its screen R becomes R; then its size is cut to R's.
// A kind outside 0..n leaves the area as it is. `area` is (x, y, w, h).
QRect FitStoredArea(int kind, const QRect &area, const QRect *screens, int n);

// The choice shown for a mapped area (inclusive rectangle): the stored kind
// when its screen is that area, else the first screen 0..n that is, else a
// portion n + 1. A portion drawn under 50 pixels wide or 50 or less tall, and
// a lone screen 1 stored as all displays, show as all displays (0).
int ChooseScreenIndex(int kind, const QRect &mapped, const QRect *screens, int n, const QRect &drawnMapped);

// The largest part of a W x H tablet with the proportions of a mapped area
// of mappedWidth x mappedHeight, centred; the whole tablet when the mapped
// area has no size.
QRectF ScreenRatioArea(int W, int H, int mappedWidth, int mappedHeight);

// 0 when `area` is the whole W x H tablet, 2 when it is `ratioArea`, else 1
// (Qt's fuzzy comparison of each value).
int TabletSettingIndex(const QRectF &area, int W, int H, const QRectF &ratioArea);

// The four boxes of an editor: left, top, width, height.
struct AreaBoxes
{
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const AreaBoxes &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
enum class AreaBox { X, Y, W, H };

// The ranges of the boxes for an area inside `bounds`: X runs over the
// bounds' columns and Y over its rows, so any typed area overlaps them;
// W 1..width and H 1..height.
struct AreaRanges
{
    int xMin, xMax, yMin, yMax, wMax, hMax;
};
AreaRanges RangesFor(const QRect &bounds);

// After box `changed` took a typed value: an area that passes the right or
// bottom edge of `bounds` is brought back, by its size when a corner was
// typed and by its corner when a size was.
void CorrectTypedArea(AreaBox changed, AreaBoxes &boxes, const QRect &bounds);

// A rectangle dragged in a selector of `selector` size that covers `bounds`
// (its local pixels) as an area of `bounds`, in integer arithmetic.
AreaBoxes AreaFromSelection(const QRect &local, const QSize &selector, const QRect &bounds);

// The inclusive rectangle with corners a and b, in either order.
QRect RectOfCorners(const QPoint &a, const QPoint &b);

} // namespace quill
