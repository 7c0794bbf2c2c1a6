/*
 * Does the arithmetic of the screen and tablet mapping: it scales areas into drawn pictures, turns
 * selections back into areas and finds the choice that a stored area matches. FitDesktop comes
 * first where a desktop is drawn, since DrawnRect places each screen with its result. Nothing is
 * kept between calls, and a size used as a divisor is checked beforehand. QRect's right and bottom
 * edges are inclusive, hence the many steps of 1.
 */
#include "agent/pages/display/MappingGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace quill {

// The larger of the two ratios is the scale, so the whole desktop fits and is centred in the other
// direction. A 3840 by 1080 desktop in a 400 by 300 box at 0, 0 gives 9.6, a picture of 400 by
// 112.5, and a top of 93.75 cut to 93.
DesktopFit FitDesktop(const QRect &desktop, const QRect &box)
{
    DesktopFit fit;
    const float DW = float(desktop.width()), DH = float(desktop.height());
    const float BW = float(box.width()), BH = float(box.height());
    if (DW <= 0 || DH <= 0 || BW <= 0 || BH <= 0)
        return fit;
    fit.valid = true;
    fit.scale = std::max(DW / BW, DH / BH);
    fit.width = DW / fit.scale;
    fit.height = DH / fit.scale;
    fit.left = int((BW - fit.width) * 0.5f + float(box.left()));
    fit.top = int((BH - fit.height) * 0.5f + float(box.top()));
    fit.drawn = QRect(QPoint(fit.left, fit.top),
                      QPoint(fit.left + int(fit.width) - 1, fit.top + int(fit.height) - 1));
    return fit;
}

// Needs the desktop that fit was made from. Its corner is subtracted first, so a screen at -1920
// on a desktop starting at -1920 lands on fit.left.
QRect DrawnRect(const QRect &r, const QRect &desktop, const DesktopFit &fit)
{
    if (!fit.valid)
        return QRect();
    const float DW = float(desktop.width()), DH = float(desktop.height());
    const int x = int(float(r.left() - desktop.left()) * fit.width / DW + float(fit.left));
    const int y = int(float(r.top() - desktop.top()) * fit.height / DH + float(fit.top));
    const int w = int(float(r.width()) * fit.width / DW);
    const int h = int(float(r.height()) * fit.height / DH);
    return QRect(QPoint(x, y), QPoint(x + w - 1, y + h - 1));
}

QRect DrawnAreaInt(int x, int y, int w, int h, const QRect &bounds, const QRect &picture)
{
    const long long BW = bounds.width(), BH = bounds.height();
    if (BW <= 0 || BH <= 0)
        return QRect();
    const long long PW = picture.width(), PH = picture.height();
    const long long left = picture.left() + (x - bounds.left()) * PW / BW;
    const long long top = picture.top() + (y - bounds.top()) * PH / BH;
    return QRect(QPoint(int(left), int(top)), QPoint(int(left + w * PW / BW - 1), int(top + h * PH / BH - 1)));
}

QRect DrawnWorkArea(const QRectF &area, const QRect &picture, double W, double H)
{
    // Written as !(W > 0) so that NaN fails too. Converting a value that is not finite to int is
    // undefined.
    if (!(W > 0) || !(H > 0) || !std::isfinite(area.x()) || !std::isfinite(area.y())
        || !std::isfinite(area.width()) || !std::isfinite(area.height()))
        return QRect();
    const double PW = picture.width(), PH = picture.height();
    const int left = int(picture.left() + area.x() * PW / W);
    const int top = int(picture.top() + area.y() * PH / H);
    const int right = left + int(PW * area.width() / W) - 1;
    const int bottom = top + int(PH * area.height() / H) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// screens must hold n + 1 entries, 0 to n. An area without size or reaching past its screen
// becomes the whole screen: on 0 to 1919, x 1000 with width 1000 ends at 2000, past 1920.
QRect FitStoredArea(int kind, const QRect &area, const QRect *screens, int n)
{
    if (kind < 0 || kind > n)
        return area;
    const QRect &R = screens[kind];
    int x = area.x(), y = area.y(), w = area.width(), h = area.height();
    const bool inside = x >= R.left() && y >= R.top() && x + w <= R.right() + 1 && y + h <= R.bottom() + 1;
    if ((w == 0 && h == 0) || !inside) {
        x = R.left();
        y = R.top();
        w = R.width();
        h = R.height();
    }
    return QRect(x, y, std::min(w, R.width()), std::min(h, R.height()));
}

// The stored kind is tried before the search, since two entries can hold the same rectangle. n + 1
// means that no screen equals the mapped area.
int ChooseScreenIndex(int kind, const QRect &mapped, const QRect *screens, int n, const QRect &drawnMapped)
{
    int m = n + 1;
    if (kind >= 0 && kind <= n && screens[kind] == mapped) {
        m = kind;
    } else {
        for (int k = 0; k <= n; ++k) {
            if (screens[k] == mapped) {
                m = k;
                break;
            }
        }
    }
    if (m == n + 1 && (drawnMapped.width() < 50 || drawnMapped.height() <= 50))
        return 0;
    if (m == 1 && kind == 0)
        return 0;
    return m;
}

// Finds the largest centred area of the mapped shape: for a square, 300 by 200 gives 200 by 200 at
// x 50. Without usable sizes the whole W by H is returned, negatives raised to 0.
QRectF ScreenRatioArea(int W, int H, int mappedWidth, int mappedHeight)
{
    if (mappedWidth <= 0 || mappedHeight <= 0 || W <= 0 || H <= 0)
        return QRectF(0, 0, std::max(W, 0), std::max(H, 0));
    const float r = float(mappedWidth) / float(mappedHeight);
    if (float(W) / float(H) > r) {
        const int width = int(r * float(H));
        return QRectF((W - width) / 2, 0, width, H);
    }
    const int height = int(float(W) / r);
    return QRectF(0, (H - height) / 2, W, height);
}

namespace {

bool fuzzyEqual(const QRectF &a, const QRectF &b)
{
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y()) && qFuzzyCompare(a.width(), b.width())
           && qFuzzyCompare(a.height(), b.height());
}

} // namespace

int TabletSettingIndex(const QRectF &area, int W, int H, const QRectF &ratioArea)
{
    // The full area is tested first, so it wins when the ratio area is full too.
    if (fuzzyEqual(area, QRectF(0, 0, W, H)))
        return 0;
    if (fuzzyEqual(area, ratioArea))
        return 2;
    return 1;
}

AreaRanges RangesFor(const QRect &bounds)
{
    return {bounds.left(), std::max(bounds.left(), bounds.right()), bounds.top(),
            std::max(bounds.top(), bounds.bottom()), std::max(1, bounds.width()), std::max(1, bounds.height())};
}

// The typed box wins and its partner gives way. On 0 to 1919, typing x 1800 beside width 300 cuts
// the width to 120, while typing width 300 beside x 1800 moves x to 1620.
void CorrectTypedArea(AreaBox changed, AreaBoxes &b, const QRect &bounds)
{
    const int BW = bounds.width(), BH = bounds.height();
    switch (changed) {
    case AreaBox::X:
        if ((b.x - bounds.left()) + b.w > BW)
            b.w = bounds.right() - b.x + 1;
        break;
    case AreaBox::Y:
        if ((b.y - bounds.top()) + b.h > BH)
            b.h = bounds.bottom() - b.y + 1;
        break;
    case AreaBox::W:
        if ((b.x - bounds.left()) + b.w > BW)
            b.x = bounds.right() - b.w + 1;
        break;
    case AreaBox::H:
        if ((b.y - bounds.top()) + b.h > BH)
            b.y = bounds.bottom() - b.h + 1;
        break;
    }
}

// local counts from the selector's own corner: 100 in a selector 400 wide, over bounds 1920 wide,
// lies 480 from the left bound.
AreaBoxes AreaFromSelection(const QRect &local, const QSize &selector, const QRect &bounds)
{
    const long long RW = selector.width(), RH = selector.height();
    if (RW <= 0 || RH <= 0)
        return {};
    const long long BW = bounds.width(), BH = bounds.height();
    AreaBoxes b;
    b.x = int(bounds.left() + BW * local.left() / RW);
    b.y = int(bounds.top() + BH * local.top() / RH);
    b.w = int(local.width() * BW / RW);
    b.h = int(BH * local.height() / RH);
    return b;
}

// Sorting the coordinates lets a drag run in any direction. Both corners belong to the result, so
// equal points give 1 by 1.
QRect RectOfCorners(const QPoint &a, const QPoint &b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace quill
