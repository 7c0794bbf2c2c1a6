#pragma once
// The pictures (:/image/Res/<name>.png) and the style sheet
// (:/qss/qss/stylesheet.qss) live in a static library; a program registers
// them once before it builds a window.

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

namespace quill {

void initArtResources();

// The application style sheet as the agent sets it: read whole, taken as
// Latin-1 up to its first NUL byte; empty when the resource cannot be read.
QString applicationStyleSheet();

// Registers the Noto Sans fonts (:/Font/Font/NotoSans-Bold.ttf and
// -Regular.ttf) and makes the family of the one `familyFrom` names the
// application font. Answers that family; empty, with the font left as it
// was, when the build found no fonts to embed.
enum class FontFace { Bold, Regular };
QString useApplicationFont(FontFace familyFrom = FontFace::Bold);

// Where the pad or screen lies in one of our device drawings (the mapping
// pages' pictures "<model>_mapping*" and the device pictures "<model>"), as
// fractions of the picture after it is turned by `rotation` quarter turns
// clockwise. Kept in step with the drawings in resources/art/.
QRectF SurfaceInPicture(const QString &picturePath, int rotation);

// A picture of `size` centred in `box`, where the pages draw it (integer
// halving, as their paint events do).
QRect CentredIn(const QSize &size, const QRect &box);

// The pixels of a picture drawn at `placed` that the fractions cover.
QRect SurfaceRect(const QRectF &fraction, const QRect &placed);

} // namespace quill
