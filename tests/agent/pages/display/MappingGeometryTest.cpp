// The mapping page's and editors' arithmetic as plain functions.

#include "agent/pages/display/MappingGeometry.h"
#include "resources/ArtResources.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>

using namespace quill;

namespace {

// Element 0 is the whole desktop and the displays follow from element 1, so a screen's number is
// also its index. The count passed along with the table is 2, as it leaves out the desktop entry.
const QRect kTwoScreens[] = {QRect(0, 0, 3840, 1080), QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};

} // namespace

TEST(MappingGeometry, ScreenRatioFollowsTheMappedArea)
{
    struct Case
    {
        const char *name;
        int W, H, mw, mh;
        QRectF expected;
    };
    // The area keeps the mapped shape, fills one side of the tablet and is centred on the other.
    // For 1920 x 1080 on 100 x 60, the height is 100 * 1080 / 1920 = 56.25, kept as 56, and (60 -
    // 56) / 2 = 2 is left above. For 500 x 1000 the full width would need a height of 200, so the
    // height stays 60, the width becomes 30 and x is (100 - 30) / 2 = 35.
    const Case cases[] = {
        {"display 1 of two", 100, 60, 1920, 1080, QRectF(0, 2, 100, 56)},
        {"all displays", 100, 60, 3840, 1080, QRectF(0, 16, 100, 28)},
        {"a tall portion narrows the tablet", 100, 60, 500, 1000, QRectF(35, 0, 30, 60)},
        {"a zero-height area keeps the whole tablet", 100, 60, 1920, 0, QRectF(0, 0, 100, 60)},
        {"a zero-width area keeps the whole tablet", 100, 60, 0, 1080, QRectF(0, 0, 100, 60)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenRatioArea(c.W, c.H, c.mw, c.mh), c.expected);
    }
    // The index is 0 for the whole tablet, 2 for exactly the screen-ratio area and 1 for anything
    // else. A height of 55.5 against 56 is already a different area, so half a unit is not rounded
    // away.
    const QRectF ratio = ScreenRatioArea(100, 60, 1920, 1080);
    EXPECT_EQ(TabletSettingIndex(QRectF(0, 0, 100, 60), 100, 60, ratio), 0);
    EXPECT_EQ(TabletSettingIndex(QRectF(0, 2, 100, 56), 100, 60, ratio), 2);
    EXPECT_EQ(TabletSettingIndex(QRectF(0, 2, 100, 55.5), 100, 60, ratio), 1);
}

TEST(MappingGeometry, StoredMappingsShowAsTheirChoice)
{
    // Large enough to pass the minimum drawn size checked at the end of this test, so the table's
    // cases are decided by kind and area alone.
    const QRect drawnLarge(0, 0, 200, 100);
    struct Case
    {
        const char *name;
        int kind;
        QRect area;        // stored (x, y, w, h)
        const QRect *screens;
        int n;
        QRect fitted;      // after fitting
        int shown;
    };
    const QRect one[] = {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)};
    // Kind 0 is all displays, 1 to n a single display and n + 1 a portion, so with two screens 3
    // means a portion. An area must lie inside its own screen to be kept: x 1000 plus width 1920
    // ends at 2920, past display 1's edge at 1920, so the whole display replaces it. With one
    // screen, the desktop and the display are the same rectangle, and only the kind tells 0 from
    // 1.
    const Case cases[] = {
        {"display 2", 2, QRect(1920, 0, 1920, 1080), kTwoScreens, 2, QRect(1920, 0, 1920, 1080), 2},
        {"an empty area takes its screen", 1, QRect(0, 0, 0, 0), kTwoScreens, 2, QRect(0, 0, 1920, 1080), 1},
        {"an area off its screen takes the screen", 1, QRect(1000, 0, 1920, 1080), kTwoScreens, 2,
         QRect(0, 0, 1920, 1080), 1},
        {"one screen, kind 0 stays all displays", 0, QRect(0, 0, 1920, 1080), one, 1, QRect(0, 0, 1920, 1080), 0},
        {"kind 3 after screen 3 left is a portion", 3, QRect(100, 100, 1000, 800), kTwoScreens, 2,
         QRect(100, 100, 1000, 800), 3},
        {"a portion inside display 1", 3, QRect(2000, 100, 800, 600), kTwoScreens, 2, QRect(2000, 100, 800, 600), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect fitted = FitStoredArea(c.kind, c.area, c.screens, c.n);
        EXPECT_EQ(fitted, c.fitted);
        const QRect mapped(fitted.x(), fitted.y(), fitted.width(), fitted.height());
        EXPECT_EQ(ChooseScreenIndex(c.kind, mapped, c.screens, c.n, drawnLarge), c.shown);
    }
    // A portion drawn under 50 pixels wide, or 50 or less tall, is all displays.
    EXPECT_EQ(ChooseScreenIndex(3, QRect(0, 0, 10, 10), kTwoScreens, 2, QRect(0, 0, 49, 100)), 0);
    // The two limits differ by one: a width of 50 is enough, but a height of 50 is not, and 51 is
    // the first that passes.
    EXPECT_EQ(ChooseScreenIndex(3, QRect(0, 0, 10, 10), kTwoScreens, 2, QRect(0, 0, 50, 50)), 0);
    EXPECT_EQ(ChooseScreenIndex(3, QRect(0, 0, 10, 10), kTwoScreens, 2, QRect(0, 0, 50, 51)), 3);
}

TEST(MappingGeometry, DesktopFitsItsBoxAndDrawsItsScreens)
{
    const QRect box(10, 20, 520, 270);
    // The larger of the two ratios wins, so the desktop fits both ways: 3840 / 520 is about 7.38
    // against 1080 / 270 = 4. The height is then 1080 / 7.38, about 146, and the 124 pixels left
    // over are split 61 above and 63 below, which puts the top at 81.
    const DesktopFit fit = FitDesktop(kTwoScreens[0], box);
    ASSERT_TRUE(fit.valid);
    EXPECT_FLOAT_EQ(fit.scale, 3840.0f / 520.0f);
    EXPECT_EQ(fit.drawn, QRect(10, 81, 520, 146));
    // Display 2 starts halfway across the desktop, so it is drawn 260 pixels in from the box's
    // left edge at 10. The float and the integer formula must agree on this.
    EXPECT_EQ(DrawnRect(kTwoScreens[2], kTwoScreens[0], fit), QRect(270, 81, 260, 146));
    EXPECT_EQ(DrawnAreaInt(1920, 0, 1920, 1080, kTwoScreens[0], fit.drawn), QRect(270, 81, 260, 146));

    // Negative left edge: the same place whichever formula draws it.
    const QRect desktop(-1920, 0, 3840, 1080);
    // Positions count from the desktop's left edge, not from zero: x 0 is 1920 units in from
    // -1920, which again gives 10 + 260 = 270.
    const DesktopFit shifted = FitDesktop(desktop, box);
    EXPECT_EQ(DrawnRect(QRect(0, 0, 1920, 1080), desktop, shifted), QRect(270, 81, 260, 146));
    EXPECT_EQ(DrawnAreaInt(0, 0, 1920, 1080, desktop, shifted.drawn), QRect(270, 81, 260, 146));

    // Nothing to fit: nothing drawn, nothing divided by zero.
    EXPECT_FALSE(FitDesktop(QRect(), box).valid);
    EXPECT_EQ(DrawnRect(QRect(0, 0, 10, 10), QRect(), FitDesktop(QRect(), box)), QRect());
    EXPECT_EQ(DrawnAreaInt(0, 0, 10, 10, QRect(), box), QRect());
    EXPECT_EQ(DrawnWorkArea(QRectF(0, 0, 10, 10), box, 0, 60), QRect());
    EXPECT_EQ(DrawnWorkArea(QRectF(0, 0, NAN, 10), box, 100, 60), QRect());
    // The box is twice the tablet's size in both directions, so each number of the work area
    // doubles.
    EXPECT_EQ(DrawnWorkArea(QRectF(50, 30, 50, 30), QRect(0, 0, 200, 120), 100, 60), QRect(100, 60, 100, 60));
}

TEST(MappingGeometry, EditorsCorrectTypedAndDraggedAreas)
{
    const QRect desktop(-1920, 0, 3840, 1080);  // D.right 1919
    const QRect tablet(0, 0, 100, 60);          // TW 100, TH 60
    struct Case
    {
        const char *name;
        QRect bounds;
        AreaBox changed;
        AreaBoxes typed, expected;
    };
    // The box just typed keeps its value and its partner gives way. The desktop's right edge is
    // -1920 + 3840 = 1920, so X 1000 leaves W 920, while W 3000 pushes X back to 1920 - 3000 =
    // -1080. The vertical pair works alike against 1080: Y 600 leaves H 480, and H 1000 moves Y to
    // 80.
    const Case cases[] = {
        {"X past the right shortens W", desktop, AreaBox::X, {1000, 0, 1920, 1080}, {1000, 0, 920, 1080}},
        {"W past the right moves X", desktop, AreaBox::W, {0, 0, 3000, 500}, {-1080, 0, 3000, 500}},
        {"Y past the bottom shortens H", desktop, AreaBox::Y, {0, 600, 100, 1000}, {0, 600, 100, 480}},
        {"H past the bottom moves Y", desktop, AreaBox::H, {0, 600, 100, 1000}, {0, 80, 100, 1000}},
        {"inside: unchanged", desktop, AreaBox::X, {-1920, 0, 3840, 1080}, {-1920, 0, 3840, 1080}},
        {"tablet: X at the last unit leaves W 1", tablet, AreaBox::X, {99, 0, 100, 60}, {99, 0, 1, 60}},
        {"tablet: W past the edge moves X", tablet, AreaBox::W, {50, 0, 80, 60}, {20, 0, 80, 60}},
        {"tablet: H past the edge moves Y", tablet, AreaBox::H, {0, 30, 100, 40}, {0, 20, 100, 40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AreaBoxes b = c.typed;
        CorrectTypedArea(c.changed, b, c.bounds);
        EXPECT_EQ(b, c.expected);
    }
    // The highest X and Y are the last unit inside the bounds, which leaves room for a size of at
    // least 1; the highest W and H are the full size.
    const AreaRanges r = RangesFor(desktop);
    EXPECT_EQ(r.xMin, -1920);
    EXPECT_EQ(r.xMax, 1919);
    EXPECT_EQ(r.yMax, 1079);
    EXPECT_EQ(r.wMax, 3840);
    const AreaRanges t = RangesFor(tablet);
    EXPECT_EQ(t.xMax, 99);
    EXPECT_EQ(t.hMax, 60);

    // Dragged: a 1 x 1 press-and-move is DW / RW wide; the far corner stays inside.
    const QSize selector(520, 146);
    EXPECT_EQ(AreaFromSelection(QRect(0, 0, 1, 1), selector, desktop), (AreaBoxes{-1920, 0, 3840 / 520, 7}));
    // The product is taken before the division: 260 * 3840 / 520 is exactly 1920, whereas a scale
    // cut to 7 first would give 1820 and miss the display's edge.
    EXPECT_EQ(AreaFromSelection(QRect(260, 0, 260, 146), selector, desktop), (AreaBoxes{0, 0, 1920, 1080}));
    EXPECT_EQ(AreaFromSelection(QRect(10, 10, 100, 40), QSize(200, 120), tablet), (AreaBoxes{5, 5, 50, 20}));
    // A default QSize is -1 by -1, so there is no selector to scale from and the result is a
    // default area.
    EXPECT_EQ(AreaFromSelection(QRect(0, 0, 1, 1), QSize(), tablet), AreaBoxes());
}

// The surface named for each mapping drawing is the drawing's pad or screen:
// just inside each corner is the surface, just outside it the frame, in every
// turn of the picture.
TEST(MappingGeometry, TheSurfaceOfEachDrawingIsItsPad)
{
    const char *const pictures[] = {":/image/Res/PenTablet_mapping.png", ":/image/Res/PenTablet_mapping12.png",
                                    ":/image/Res/PenTabletBrisk_mapping.png",
                                    ":/image/Res/DisplayTabletZiruz_mapping.png",
                                    // the device pictures the guide's mapping page shows
                                    ":/image/Res/PenTablet.png", ":/image/Res/PenTablet12.png",
                                    ":/image/Res/PenTabletBrisk.png", ":/image/Res/DisplayTabletQZ.png"};
    for (const char *path : pictures) {
        const QImage drawing(QString::fromLatin1(path));
        ASSERT_FALSE(drawing.isNull()) << path;
        for (int rotation = 0; rotation < 4; ++rotation) {
            SCOPED_TRACE(std::string(path) + " turned " + std::to_string(rotation));
            // A quarter turn swaps the picture's sides, so the surface is looked up for the same
            // rotation and measured against the turned picture, not the one loaded.
            const QImage turned = drawing.transformed(QTransform().rotate(rotation * 90.0));
            const QRect s = SurfaceRect(SurfaceInPicture(QString::fromLatin1(path), rotation), turned.rect());
            ASSERT_TRUE(turned.rect().contains(s));
            // Both arrays list the corners in the same order, so one index compares the two sides
            // of the same corner. The points lie 3 pixels to either side of the edge, so a small
            // drift passes but a surface off by more than that can fail.
            const QPoint inside[] = {s.topLeft() + QPoint(3, 3), s.topRight() + QPoint(-3, 3),
                                     s.bottomLeft() + QPoint(3, -3), s.bottomRight() + QPoint(-3, -3)};
            const QPoint outside[] = {s.topLeft() + QPoint(-3, -3), s.topRight() + QPoint(3, -3),
                                      s.bottomLeft() + QPoint(-3, 3), s.bottomRight() + QPoint(3, 3)};
            for (int corner = 0; corner < 4; ++corner)
                EXPECT_NE(turned.pixel(inside[corner]), turned.pixel(outside[corner])) << "corner " << corner;
        }
    }
    // Half the spare room goes on each side: 10 + (200 - 100) / 2 = 60 and 20 + (100 - 50) / 2 =
    // 45.
    EXPECT_EQ(CentredIn(QSize(100, 50), QRect(10, 20, 200, 100)), QRect(60, 45, 100, 50));
    EXPECT_EQ(SurfaceRect(QRectF(0, 0, 1, 1), QRect(10, 20, 200, 100)), QRect(10, 20, 200, 100));
    // The surface is given as fractions of the picture, offset by the picture's corner: 10 + 0.5 *
    // 200 = 110 and 20 + 0.5 * 100 = 70.
    EXPECT_EQ(SurfaceRect(QRectF(0.5, 0.5, 0.5, 0.5), QRect(10, 20, 200, 100)), QRect(110, 70, 100, 50));
}
