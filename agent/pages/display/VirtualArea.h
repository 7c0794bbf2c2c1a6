#pragma once
// The pen display's virtual tablet area: the six presets and the twelve
// colour styles, with every colour and style sheet derived from them. The
// overlays, the screen-area window, the page picture and the dialog all read
// these tables, so a style looks the same everywhere.

#include <QColor>
#include <QRect>
#include <QRectF>
#include <QString>

namespace quill {
namespace virtualarea {

constexpr int kPresets = 6;          // 0..4 fixed, 5 custom
constexpr int kCustomPreset = 5;
constexpr int kStyles = 12;

struct AreaStyle
{
    int r, g, b;
    bool frame;               // outlined and transparent; the opacity does not apply
    const char *buttonText;   // the dialog's colour text
    const char *textSuffix;   // closes the overlays' style sheets
    bool darkClose;           // the close button takes X_2.png
};

// The row of a style; values outside 0..11 read as style 0 (with the
// fallback's own text colour).
const AreaStyle &areaStyle(int style);

// The preset names' language keys and English texts, in menu order.
QString presetKey(int preset);
QString presetEnglish(int preset);

// "70%": opacity x 100 in the general format.
QString percentText(float opacity);
// The overlays' base style sheet (buttons, name tips).
QString overlayStyleSheet(int style, float opacity);
// The display page picture's style sheet of the area.
QString pageStyleSheet(int style, float opacity);
// The dialog's colour text with "100%" replaced by the opacity fraction.
QString dialogColourText(const QString &buttonText, float opacity);
QString dialogColourText(int style, float opacity);
QColor borderColour(int style);
// Alpha opacity x 255 truncated; 0 for the frame styles.
QColor fillColour(int style, float opacity);
// The screen-area window's frame: alpha opacity x 255 for every style.
QColor screenFrameColour(int style, float opacity);
QString closeImage(int style);

// The area of a fixed preset 0..4 in device units on a W x H surface;
// an empty rectangle for any other preset.
QRectF presetArea(int preset, float W, float H);

// The area (device units, truncated) drawn into the picture rectangle C of a
// W x H surface, integer arithmetic; null when W or H is not positive.
QRect pictureArea(const QRect &area, const QRect &C, int W, int H);

// The custom area on a turned record (orientation 1 or 3) back in the
// unrotated frame the stored area uses: the exact inverse of the loader.
QRectF unturnedCustomArea(const QRectF &area, float W, float H);

// The virtual area fitted to the target screen's proportions, shrunk about
// its centre, and the two scroll values the pen handling uses.
struct AspectFit
{
    QRectF area;
    float scrollX = 0;
    float scrollY = 0;
};
AspectFit fitToScreen(const QRectF &area, const QRect &screen);

// The area (device units, in the device frame dW x dH) on the pen display's
// own screen P in desktop pixels; null when the frame is empty.
QRectF areaOnScreen(const QRectF &area, const QRect &P, float dW, float dH);
// A desktop-pixel area on P back in device units of W x H (truncated).
QRectF screenToDevice(const QRectF &onScreen, const QRect &P, float W, float H);

} // namespace virtualarea
} // namespace quill
