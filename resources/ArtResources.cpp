/*
 * Registers the compiled-in art, style sheet and fonts with Qt's resource system, and works out
 * where a drawing's surface lies once the picture is placed. Both loaders register the resources
 * themselves before reading, so neither depends on an earlier call. The geometry passes from
 * fractions to pixels: SurfaceInPicture gives a rectangle relative to the picture, which
 * SurfaceRect scales to the rectangle the picture occupies.
 */
#include "resources/ArtResources.h"

#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerCompiledResources()
{
    Q_INIT_RESOURCE(art);
    Q_INIT_RESOURCE(stylesheet);
    Q_INIT_RESOURCE(fonts);
}

namespace quill {

void initArtResources()
{
    // The comma expression gives the void call a value, so the static's initialisation runs it
    // once, even with several threads calling.
    static const bool once = (registerCompiledResources(), true);
    Q_UNUSED(once);
}

QString applicationStyleSheet()
{
    initArtResources();
    QFile file(QStringLiteral(":/qss/qss/stylesheet.qss"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "the style sheet cannot be read; the windows keep Qt's own look";
        return QString();
    }
    QByteArray bytes = file.readAll();
    // Text ends at the first NUL; whatever follows it never reaches the style sheet parser.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(bytes);
}

QString useApplicationFont(FontFace familyFrom)
{
    initArtResources();
    const int bold = QFontDatabase::addApplicationFont(QStringLiteral(":/Font/Font/NotoSans-Bold.ttf"));
    const int regular = QFontDatabase::addApplicationFont(QStringLiteral(":/Font/Font/NotoSans-Regular.ttf"));
    // Both faces are registered whichever is asked for; familyFrom only picks whose family name is
    // used. A failed load has id -1, which yields no families.
    const QStringList families =
        QFontDatabase::applicationFontFamilies(familyFrom == FontFace::Bold ? bold : regular);
    if (families.isEmpty()) {
        qWarning() << "the Noto Sans fonts are not built in; the windows keep the system's font";
        return QString();
    }
    QGuiApplication::setFont(QFont(families.first()));
    return families.first();
}

// Rotation counts clockwise quarter turns and wraps, so -1 acts as 3. One turn takes (0.1, 0.2,
// 0.5 x 0.4) to (0.4, 0.1, 0.4 x 0.5), fractions of the turned picture.
QRectF SurfaceInPicture(const QString &picturePath, int rotation)
{
    // Each drawing's surface rectangle over its view box.
    const bool mapping = picturePath.contains(QLatin1String("_mapping"));
    const bool display = picturePath.contains(QLatin1String("DisplayTablet")) || picturePath.contains(QLatin1String("RPX"));
    const bool keys = picturePath.contains(QLatin1String("Brisk"));
    QRectF r;
    if (mapping)
        r = display ? QRectF(20.0 / 320, 18.0 / 200, 280.0 / 320, 164.0 / 200)
            : keys  ? QRectF(60.0 / 320, 32.0 / 220, 234.0 / 320, 156.0 / 220)
                    : QRectF(34.0 / 320, 32.0 / 220, 252.0 / 320, 156.0 / 220);
    else
        r = display ? QRectF(24.0 / 426, 24.0 / 329, 378.0 / 426, 214.0 / 329)
            : keys  ? QRectF(70.0 / 425, 82.0 / 309, 289.0 / 425, 161.0 / 309)
                    : QRectF(40.0 / 425, 64.0 / 309, 344.0 / 425, 193.0 / 309);
    // A quarter turn clockwise takes (u, v) to (1 - v, u).
    for (int turn = 0; turn < ((rotation % 4) + 4) % 4; ++turn)
        r = QRectF(1.0 - r.y() - r.height(), r.x(), r.height(), r.width());
    return r;
}

// A size larger than the box overhangs both sides: 140 in a 100 wide box starts 20 left of it.
QRect CentredIn(const QSize &size, const QRect &box)
{
    return QRect(QPoint(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2),
                 size);
}

QRect SurfaceRect(const QRectF &fraction, const QRect &placed)
{
    const int left = placed.left() + int(std::lround(fraction.x() * placed.width()));
    const int top = placed.top() + int(std::lround(fraction.y() * placed.height()));
    // QRect's right edge is inclusive, hence the -1. Fractions 0.25 to 0.75 of a width of 101
    // placed at 10 give 35 to 85.
    const int right = placed.left() + int(std::lround((fraction.x() + fraction.width()) * placed.width())) - 1;
    const int bottom = placed.top() + int(std::lround((fraction.y() + fraction.height()) * placed.height())) - 1;
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace quill
