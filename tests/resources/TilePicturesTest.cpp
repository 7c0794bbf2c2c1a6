// The home tiles' remote drawings as the build renders them: whole inside
// the tile's picture and with a round dial, though the drawing's own shape
// is not the tile's.

#include "resources/ArtResources.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

bool columnIsClear(const QImage &image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (qAlpha(image.pixel(x, y)) != 0)
            return false;
    return true;
}

bool rowIsClear(const QImage &image, int y)
{
    for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) != 0)
            return false;
    return true;
}

// The bounding box of the dial's yellow (#FBCB05) ring.
QRect yellowBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255 && c.red() > 240 && c.green() > 190 && c.green() < 215 && c.blue() < 40)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST(TilePictures, TheRemotesAreWholeAndTheirDialIsRound)
{
    quill::initArtResources();
    for (const char *name : {":/image/Res/Remote.png", ":/image/Res/Remote21.png"}) {
        SCOPED_TRACE(name);
        const QImage picture = QImage(QLatin1String(name)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.size(), QSize(152, 138));
        EXPECT_TRUE(columnIsClear(picture, 0));
        EXPECT_TRUE(columnIsClear(picture, picture.width() - 1)) << "cut at the right edge";
        EXPECT_TRUE(rowIsClear(picture, 0));
        EXPECT_TRUE(rowIsClear(picture, picture.height() - 1));
        const QRect dial = yellowBox(picture);
        ASSERT_FALSE(dial.isEmpty());
        EXPECT_LE(std::abs(dial.width() - dial.height()), 1) << dial.width() << "x" << dial.height();
        // The drawing fills the tile across, not a strip in a corner of it.
        int used = 0;
        for (int x = 0; x < picture.width(); ++x)
            used += columnIsClear(picture, x) ? 0 : 1;
        EXPECT_GT(used, picture.width() * 3 / 4);
    }
}

} // namespace
