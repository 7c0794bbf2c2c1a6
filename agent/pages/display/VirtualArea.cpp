/*
 * Turns a style number and an opacity into colours and style sheet texts, and converts area
 * rectangles between device, screen and picture coordinates. The style functions look their row up
 * through areaStyle, so an unknown number falls back to one default row instead of failing. The
 * geometry functions keep no state, and those that divide by a size check it first. areaOnScreen
 * and screenToDevice are opposite directions of one mapping, so a change to either must be matched
 * in the other.
 */
#include "agent/pages/display/VirtualArea.h"

#include <cmath>

namespace quill {
namespace virtualarea {

namespace {

// The row index is the style number, and pageStyleSheet tests for 4 and 5, the two frame rows, so
// the order must stay. The "100%" in the first text is what dialogColourText replaces, and the
// second text begins with the ")" that closes the rgba( opened in overlayStyleSheet.
const AreaStyle kStyleTable[kStyles] = {
    {255, 203, 5, false, "rgba(255, 203, 5,100%)", ");color: rgb(59,59,60);", false},
    {153, 153, 153, false, "rgba(153, 153, 153,100%)", ");color: rgb(59,59,60)", false},
    {0, 0, 0, false, "rgba(0, 0, 0,100%)", ");color: rgb(242,242,242);", true},
    {255, 255, 255, false, "rgba(255, 255, 255,100%)", ");color: rgb(59,59,60);", false},
    {0, 0, 0, true, "@rgba(0, 0, 0,1)", ");color:rgb(242,242,242);", true},
    {255, 255, 255, true, "@rgba(255, 255, 255,1)", ");color:rgb(59,59,60);", false},
    {0, 85, 254, false, "rgba(0, 85, 254,100%)", ");color:rgb(242,242,242);", true},
    {0, 188, 214, false, "rgba(0, 188, 214,100%)", ");color:rgb(242,242,242);", true},
    {42, 188, 11, false, "rgba(42, 188, 11,100%)", ");color:rgb(242,242,242);", true},
    {255, 119, 1, false, "rgba(255, 119, 1,100%)", ");color:rgb(242,242,242);", true},
    {255, 0, 170, false, "rgba(255, 0,170,100%)", ");color:rgb(242,242,242);", true},
    {247, 65, 45, false, "rgba(247, 65, 45,100%)", ");color:rgb(242,242,242);", true},
};
const AreaStyle kOtherStyle = {255, 203, 5, false, "", ");color:rgb(59,59,60);", false};

const char *const kPresetKeys[kPresets][2] = {
    {"Preference.Small", "Small"},
    {"Preference.Medium", "Medium"},
    {"Preference.Large", "Large"},
    {"Preference.SmallLeft", "Small-Left Corner"},
    {"Preference.SmallRight", "Small-Right Corner"},
    {"Preference.Custom", "Custom"},
};

QString rgbText(const AreaStyle &s)
{
    return QStringLiteral("%1,%2,%3").arg(s.r).arg(s.g).arg(s.b);
}

// Fractions are cut off, so 0.5 gives 127. Infinity and NaN give 0, as converting them to int
// would be undefined.
int alphaOf(float opacity)
{
    if (!std::isfinite(opacity))
        return 0;
    const float a = opacity * 255.0f;
    return a <= 0 ? 0 : a >= 255 ? 255 : int(a);
}

} // namespace

const AreaStyle &areaStyle(int style)
{
    return style >= 0 && style < kStyles ? kStyleTable[style] : kOtherStyle;
}

QString presetKey(int preset)
{
    return preset >= 0 && preset < kPresets ? QLatin1String(kPresetKeys[preset][0]) : QString();
}

QString presetEnglish(int preset)
{
    return preset >= 0 && preset < kPresets ? QLatin1String(kPresetKeys[preset][1]) : QString();
}

QString percentText(float opacity)
{
    // Six significant digits hide the float's rounding error: 0.3f gives "30%", not 30.000001.
    return QString::number(double(opacity) * 100.0, 'g', 6) + QLatin1Char('%');
}

QString overlayStyleSheet(int style, float opacity)
{
    // Style 0 at 0.5 gives "border:0px;background-color:rgba(255,203,5,50%);color:
    // rgb(59,59,60);".
    const AreaStyle &s = areaStyle(style);
    return QStringLiteral("border:0px;background-color:rgba(") + rgbText(s) + QLatin1Char(',')
        + percentText(opacity) + QLatin1String(s.textSuffix);
}

QString pageStyleSheet(int style, float opacity)
{
    // The frame styles ignore the opacity and keep a solid border.
    if (style == 4)
        return QStringLiteral("background-color:transparent;border:2px solid rgba(0,0,0,1)");
    if (style == 5)
        return QStringLiteral("background-color:transparent;border:2px solid rgba(255,255,255,1)");
    return QStringLiteral("border:0px;background-color:rgba(") + rgbText(areaStyle(style)) + QLatin1Char(',')
        + percentText(opacity) + QStringLiteral(");");
}

QString dialogColourText(const QString &buttonText, float opacity)
{
    QString text = buttonText;
    // Style 0 at 0.5 gives "rgba(255, 203, 5,0.5)". The frame texts contain no "100%" and come
    // back unchanged.
    return text.replace(QStringLiteral("100%"), QString::number(double(opacity), 'g', 6));
}

QString dialogColourText(int style, float opacity)
{
    return dialogColourText(QLatin1String(areaStyle(style).buttonText), opacity);
}

QColor borderColour(int style)
{
    const AreaStyle &s = areaStyle(style);
    return QColor(s.r, s.g, s.b, 255);
}

QColor fillColour(int style, float opacity)
{
    const AreaStyle &s = areaStyle(style);
    // Frame styles get a clear inside whatever the opacity; screenFrameColour keeps the opacity
    // for them.
    return QColor(s.r, s.g, s.b, s.frame ? 0 : alphaOf(opacity));
}

QColor screenFrameColour(int style, float opacity)
{
    const AreaStyle &s = areaStyle(style);
    return QColor(s.r, s.g, s.b, alphaOf(opacity));
}

QString closeImage(int style)
{
    return areaStyle(style).darkClose ? QStringLiteral("border-image:url(:/image/Res/X_2.png);")
                                      : QStringLiteral("border-image:url(:/image/Res/X.png);");
}

QRectF presetArea(int preset, float W, float H)
{
    if (preset < 0 || preset > 4)
        return {};
    // Presets 0 to 2 are centred at 25, 50 and 75 percent of each side; 3 and 4 take 25 percent,
    // 50 units from the bottom corners. For 1920 x 1080, preset 1 is 960 x 540 at (480, 270) and
    // preset 4 is 480 x 270 at (1390, 760).
    const float f = preset <= 2 ? 0.25f * float(preset + 1) : 0.25f;
    const float w = W * f, h = H * f;
    switch (preset) {
    case 3:
        return QRectF(50, H - h - 50, w, h);
    case 4:
        return QRectF(W - w - 50, H - h - 50, w, h);
    default:
        return QRectF((W - w) * 0.5f, (H - h) * 0.5f, w, h);
    }
}

QRect pictureArea(const QRect &area, const QRect &C, int W, int H)
{
    if (W <= 0 || H <= 0)
        return {};
    // Multiplying before the integer division keeps the precision. An area at (480, 270) of 960 x
    // 540 on 1920 x 1080, drawn into a 192 x 108 box at (10, 10), gets the inclusive corners (58,
    // 37) and (153, 90).
    const int x0 = area.x() * C.width() / W;
    const int y0 = area.y() * C.height() / H;
    const int wd = area.width() * C.width() / W;
    const int hd = area.height() * C.height() / H;
    return QRect(QPoint(C.x() + x0, C.y() + y0), QPoint(C.x() + x0 + wd - 1, C.y() + y0 + hd - 1));
}

QRectF unturnedCustomArea(const QRectF &a, float W, float H)
{
    if (W == 0 || H == 0)
        return a;
    // The loader turns with w * H / W, h * W / H, x * H / W, y * W / H.
    return QRectF(float(a.x()) * W / H, float(a.y()) * H / W, float(a.width()) * W / H,
                  float(a.height()) * H / W);
}

AspectFit fitToScreen(const QRectF &a, const QRect &screen)
{
    AspectFit fit;
    fit.area = a;
    const double x = a.x(), y = a.y(), w = a.width(), h = a.height();
    // The larger factor marks the side to keep; the other shrinks around its centre until the area
    // has the screen's proportions. For 400 x 400 at (100, 100) and a 1920 x 1080 screen the
    // factors are 4.8 and 2.7, so the height becomes 225, y 187.5 and scrollY 0.21875.
    const double tx = w > 0 ? screen.width() / w : 1.0;
    const double ty = h > 0 ? screen.height() / h : 1.0;
    if (ty > tx) {
        const double w2 = screen.width() / ty;
        fit.area = QRectF(x - (w2 - w) * 0.5, y, w2, h);
    } else if (tx > ty) {
        const double h2 = screen.height() / tx;
        fit.area = QRectF(x, y - (h2 - h) * 0.5, w, h2);
    }
    if (x > 0 && y > 0 && w > 0 && h > 0) {
        fit.scrollX = float((w - fit.area.width()) / (2 * w));
        fit.scrollY = float((h - fit.area.height()) / (2 * h));
    }
    return fit;
}

QRectF areaOnScreen(const QRectF &a, const QRect &P, float dW, float dH)
{
    if (dW <= 0 || dH <= 0)
        return {};
    // Device values lose their fraction before scaling. With a 1920 x 1080 screen at x 1920 and a
    // 3840 x 2160 device, x 100.7 lands at 1970, and screenToDevice turns that back into 100.
    const double fx = P.width() / double(dW), fy = P.height() / double(dH);
    return QRectF(P.left() + int(a.x()) * fx, P.top() + int(a.y()) * fy, int(a.width()) * fx,
                  int(a.height()) * fy);
}

QRectF screenToDevice(const QRectF &r, const QRect &P, float W, float H)
{
    if (P.width() <= 0 || P.height() <= 0)
        return {};
    return QRectF((r.x() - P.left()) * W / P.width(), (r.y() - P.top()) * H / P.height(),
                  r.width() * W / P.width(), r.height() * H / P.height());
}

} // namespace virtualarea
} // namespace quill
