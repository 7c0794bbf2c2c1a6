// The pressure levels, the curve editor and the test canvas.

#include "agent/pages/devices/CPenDrawWidget.h"
#include "agent/pages/devices/PressureLevels.h"
#include "agent/pages/devices/QPressAdjustWedget.h"
#include "agent/store/GlobalData.h"
#include "tests/agent/widgets/WidgetFixture.h"

#include <QCursor>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quill {
namespace {

// Exercises three connected pieces: the functions that turn a pressure level into a curve and
// back, the editor that changes a curve by drag or slider, and the canvas that draws pen reports.
// Editor results are read from widget positions in a 250-pixel box and from
// PressSensitivityChange, whose first argument curveOf unpacks. Canvas tests feed reports through
// PenEvent and measure how much darker the drawing became. The canvas depends on static display
// tables and the real cursor position, so CanvasTest sets both before each test and restores the
// tables afterwards.
tagPressBezier curveOf(const QList<QVariant> &signal)
{
    return signal.at(0).value<PRESSBEZIER>();
}

TEST(PressureLevels, PresetsAndEdgeCurvesMapToTheirLevels)
{
    for (int level = kMinPressureLevel; level <= kMaxPressureLevel; ++level) {
        tagPressBezier curve;
        ASSERT_TRUE(PressureLevelCurve(level, curve));
        EXPECT_EQ(curve.p2, 1.0f);
        EXPECT_EQ(DidPressurePointsConvertToIntValue(curve), level) << "level " << level;
    }
    // The levels just past both ends are refused, and the start value 0.1 must still be there
    // afterwards.
    tagPressBezier untouched{0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_FALSE(PressureLevelCurve(4, untouched));
    EXPECT_FALSE(PressureLevelCurve(-4, untouched));
    EXPECT_EQ(untouched.p0, 0.1f);

    struct Case
    {
        tagPressBezier curve;
        int level;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected levels fit r = (1 - py) / (px - p0), with y growing downwards: the straight
    // curve gives 0.5 / 0.5 = 1 and level 0, while 0.75 / 0.25 = 3 stays at level -1. With px
    // equal to p0 the division yields infinity, NaN or minus infinity; the last two both end at
    // level 3.
    const Case cases[] = {
        {{0.3f, 0.3f, 0.5f, 1}, -3},   // control point on the start, below the top: infinite slope
        {{0.3f, 0.3f, 1.0f, 1}, 3},    // on the start and on the bottom edge: not a number
        {{0.3f, 0.3f, 1.5f, 1}, 3},
        {{0, 0.5f, 0.5f, 1}, 0},
        {{0, 0.5f, 0.5f, nan}, 0},     // the end does not count
        {{nan, 0.5f, 0.5f, 1}, 3},
        {{0, 0.25f, 0.25f, 1}, -1},    // r = 3 exactly is not above 3
    };
    for (const Case &c : cases)
        EXPECT_EQ(DidPressurePointsConvertToIntValue(c.curve), c.level)
            << c.curve.p0 << " " << c.curve.px << " " << c.curve.py;
}

class EditorTest : public ::testing::Test
{
protected:
    QPressAdjustWedget editor;
    void SetUp() override
    {
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }
    QPoint handleCentre() const { return editor.handle()->geometry().center(); }
};

TEST_F(EditorTest, BuildingReportsNothingAndStartsStraight)
{
    QPressAdjustWedget fresh;
    const tagPressBezier c = fresh.curve();
    EXPECT_EQ(c.p0, 0.0f);
    EXPECT_EQ(c.px, 0.5f);
    EXPECT_EQ(c.py, 0.5f);
    EXPECT_EQ(c.p2, 1.0f);
    // The control point lies 6 pixels in from the handle's corner, so 0.5 * 250 = 125 puts the
    // handle at 119. The start runs along the bottom edge (y 250) and the end along the top (y 0).
    EXPECT_EQ(fresh.handle()->pos(), QPoint(119, 119));
    EXPECT_EQ(fresh.startPoint(), QPoint(0, 250));
    EXPECT_EQ(fresh.endPoint(), QPoint(250, 0));
}

// Each move counts from the one before it, not from the press. Once the handle has stopped at an
// edge, a small step back therefore shifts it at once, however far outside the box the pointer
// still is.
TEST_F(EditorTest, DragIsHeldInsideTheBoxAndAwayFromStartAndEnd)
{
    editor.SetPressSensitivityLv(3);   // start 0.14 (slider 35), end 1
    QSignalSpy spy(&editor, &QPressAdjustWedget::PressSensitivityChange);
    const QPoint from = handleCentre();
    QTest::mousePress(&editor, Qt::LeftButton, Qt::NoModifier, from);
    // Far past the left edge: the first rule wins, the handle's left edge is 0.
    QMouseEvent left(QEvent::MouseMove, from - QPoint(400, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &left);
    EXPECT_EQ(editor.handle()->x(), 0);
    // This is left of the start at 35, so at the edge the box limit overrides the 12-pixel
    // distance.
    EXPECT_EQ(editor.controlPoint().x(), 6);
    EXPECT_EQ(spy.count(), 0) << "moving reports nothing";
    // A small step right from there lands 12 px right of the start.
    QMouseEvent step(QEvent::MouseMove, from - QPoint(390, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &step);
    // Ten pixels from the edge would put the control point at 16, short of 47, so it is pushed
    // right to keep the distance.
    EXPECT_EQ(editor.controlPoint().x(), 35 + 12);
    // Right and down past the box: 12 px inside the end and on the bottom.
    QMouseEvent far(QEvent::MouseMove, from + QPoint(0, 400), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &far);
    QMouseEvent right(QEvent::MouseMove, from + QPoint(400, 400), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &right);
    EXPECT_EQ(editor.handle()->pos(), QPoint(238, 238)) << "past the box: its last place";
    QMouseEvent back(QEvent::MouseMove, from + QPoint(396, 400), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editor, &back);
    // Four pixels back takes the handle from 238 to 234 and the control point to 240, still too
    // near the end at 250, so it is pulled to 238.
    EXPECT_EQ(editor.controlPoint().x(), 250 - 12);
    QTest::mouseRelease(&editor, Qt::LeftButton, Qt::NoModifier, from + QPoint(396, 400));
    // The whole drag gives a single report on release, holding the last curve: handle y 238 plus 6
    // is 244.
    ASSERT_EQ(spy.count(), 1);
    const tagPressBezier c = curveOf(spy.at(0));
    EXPECT_FLOAT_EQ(c.px, 238.0f / 250);
    EXPECT_FLOAT_EQ(c.py, 244.0f / 250);
}

TEST_F(EditorTest, ReleaseWithoutDragReportsTheUnchangedCurve)
{
    editor.SetPoints({0.1f, 0.4f, 0.3f, 0.9f});
    const tagPressBezier before = editor.curve();
    QSignalSpy spy(&editor, &QPressAdjustWedget::PressSensitivityChange);
    // A release reports whatever the button and wherever it happens; this click is away from the
    // control point at (100, 75).
    QTest::mouseClick(&editor, Qt::RightButton, Qt::NoModifier, QPoint(200, 60));
    ASSERT_EQ(spy.count(), 1);
    const tagPressBezier c = curveOf(spy.at(0));
    EXPECT_EQ(c.p0, before.p0);
    EXPECT_EQ(c.px, before.px);
    EXPECT_EQ(c.py, before.py);
    EXPECT_EQ(c.p2, before.p2);
}

TEST_F(EditorTest, PresetStartsPassThroughTheSliderInSteps)
{
    editor.SetPressSensitivityLv(-2);
    // The spy is attached after the first preset, so only the change from -2 to 1 is counted.
    QSignalSpy spy(&editor, &QPressAdjustWedget::PressSensitivityChange);
    editor.SetPressSensitivityLv(1);
    ASSERT_GE(spy.count(), 1);
    EXPECT_FLOAT_EQ(curveOf(spy.last()).p0, 12.0f / 250);
    EXPECT_EQ(editor.startSlider()->value(), 12);
    spy.clear();
    // QSlider signals only when its value changes, so choosing the same preset again stays silent.
    editor.SetPressSensitivityLv(1);
    EXPECT_EQ(spy.count(), 0) << "the sliders did not move";
    // Out of range keeps the curve.
    editor.SetPressSensitivityLv(9);
    EXPECT_FLOAT_EQ(editor.curve().px, 0.56f);
}

TEST_F(EditorTest, StartSliderIsHeldLeftOfTheControlPoint)
{
    editor.SetPoints({0, 0.2f, 0.5f, 1});   // control point at x 50
    QSignalSpy spy(&editor, &QPressAdjustWedget::PressSensitivityChange);
    // The limit is 50 - 12 = 38. The slider signals for 200 and again when it is put back to 38,
    // hence two reports.
    editor.startSlider()->setValue(200);
    EXPECT_EQ(editor.startSlider()->value(), 38);
    EXPECT_FLOAT_EQ(editor.curve().p0, 38.0f / 250);
    EXPECT_EQ(spy.count(), 2) << "the clamped move reports twice";
    editor.endSlider()->setValue(240);
    // The end slider counts from the right: 188 means x = 250 - 188 = 62, which is 12 pixels right
    // of the control point.
    EXPECT_EQ(editor.endSlider()->value(), 250 - 50 - 12);
    EXPECT_FLOAT_EQ(editor.curve().p2, 62.0f / 250);
}

// A canvas in a window on one 1920 x 1080 display whose pen coordinates are
// twice the window coordinates.
class CanvasTest : public ::testing::Test
{
protected:
    QWidget window;
    // Owned by the window as its Qt parent, so the fixture must not delete it.
    CPenDrawWidget *canvas = nullptr;
    QRect savedScreens[kDisplayEntries], savedLogic[kDisplayEntries];

    void SetUp() override
    {
        // The tables are static and shared by the whole process. They are saved before the first
        // assertion because TearDown runs even when SetUp fails there.
        for (int i = 0; i < kDisplayEntries; ++i) {
            savedScreens[i] = CGlobalData::ScreenArray[i];
            savedLogic[i] = CGlobalData::LogicScreenArray[i];
            CGlobalData::ScreenArray[i] = QRect();
            CGlobalData::LogicScreenArray[i] = QRect();
        }
        CGlobalData::LogicScreenArray[1] = QRect(0, 0, 1920, 1080);
        CGlobalData::ScreenArray[1] = QRect(0, 0, 3840, 2160);
        window.setGeometry(100, 100, 400, 300);
        canvas = new CPenDrawWidget(&window);
        canvas->setGeometry(50, 50, 298, 196);
        canvas->SetBackgroundColor(QStringLiteral("#EAEBEC"));
        canvas->SetPenColor(QStringLiteral("#000000"));
        canvas->SetPressurePercetVisable(true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Reports are ignored while the cursor is off the canvas, so it has to be inside before
        // any test draws.
        QCursor::setPos(canvas->mapToGlobal(QPoint(100, 100)));
        // The shared tip flag may be left down by another test.
        canvas->PenEvent(0, penX(10), penY(10), 0);
    }
    void TearDown() override
    {
        for (int i = 0; i < kDisplayEntries; ++i) {
            CGlobalData::ScreenArray[i] = savedScreens[i];
            CGlobalData::LogicScreenArray[i] = savedLogic[i];
        }
    }
    // The pen position of a canvas point.
    double penX(double x) const { return (canvas->mapToGlobal(QPoint(0, 0)).x() + x) * 2; }
    // With the canvas origin at global y 150, canvas y 80 becomes (150 + 80) * 2 = 460. Asking for
    // the origin on every call keeps this right if the window system moves the window.
    double penY(double y) const { return (canvas->mapToGlobal(QPoint(0, 0)).y() + y) * 2; }
    // The ink in one column, in pixels of full black over the background:
    // an antialiased line 7 pixels wide holds 7 whatever rows it straddles.
    double inkInColumn(int x) const
    {
        const QImage image = canvas->drawing().toImage();
        // The grey value is 234, so a black pixel adds 1 and a half-covered one at 117 adds 0.5.
        const double background = qGray(QColor(QStringLiteral("#EAEBEC")).rgb());
        double ink = 0;
        for (int y = 0; y < image.height(); ++y)
            ink += (background - qGray(image.pixel(x, y))) / background;
        return ink;
    }
    double ink() const
    {
        double total = 0;
        for (int x = 0; x < canvas->drawing().width(); ++x)
            total += inkInColumn(x);
        return total;
    }
};

TEST_F(CanvasTest, FullPressureDrawsASevenPixelLineAndShowsPercent)
{
    canvas->PenEvent(1, penX(40), penY(80), 8191);
    // The first report after a lift only sets where the stroke begins; this one draws, and column
    // 120 is well away from both ends.
    canvas->PenEvent(1, penX(200), penY(80), 8191);
    EXPECT_FLOAT_EQ(canvas->scale(), 2.0f);
    EXPECT_NEAR(inkInColumn(120), 7.0, 0.1);
    EXPECT_EQ(canvas->percentLabel()->text(), QStringLiteral("Pressure 100%"));
    // 4096 of 8191 rounds to 50, and the label pads the number to three places.
    canvas->PenEvent(1, penX(200), penY(120), 4096);
    EXPECT_EQ(canvas->percentLabel()->text(), QStringLiteral("Pressure  50%"));
    canvas->PenEvent(0, penX(200), penY(120), 0);
    EXPECT_EQ(canvas->percentLabel()->text(), QStringLiteral("Pressure   0%"));
}

TEST_F(CanvasTest, ZeroPressureMovesTheStrokeWithoutDrawing)
{
    canvas->PenEvent(1, penX(40), penY(60), 0);
    canvas->PenEvent(1, penX(140), penY(60), 0);
    EXPECT_NEAR(ink(), 0.0, 0.01);
    // Only the piece from 140 to 150 is inked, so column 100 stays empty and 145 does not.
    canvas->PenEvent(1, penX(150), penY(60), 8191);
    EXPECT_NEAR(inkInColumn(100), 0.0, 0.01) << "the line starts where the pen last was";
    EXPECT_GT(inkInColumn(145), 6.0);
}

TEST_F(CanvasTest, CursorOutsideChangesNothing)
{
    canvas->PenEvent(1, penX(40), penY(80), 4096);
    const QString shown = canvas->percentLabel()->text();
    const double before = ink();
    // The pen position sent next is inside the canvas, so it is the cursor alone that blocks it.
    QCursor::setPos(canvas->mapToGlobal(QPoint(-20, 10)));
    canvas->PenEvent(1, penX(200), penY(80), 8191);
    EXPECT_NEAR(ink(), before, 0.01);
    EXPECT_EQ(canvas->percentLabel()->text(), shown);
}

TEST_F(CanvasTest, AReportOutsideTheCanvasStartsANewStroke)
{
    canvas->PenEvent(1, penX(40), penY(80), 8191);
    canvas->PenEvent(1, penX(-30), penY(80), 8191);   // the pen left the canvas
    // The report outside broke the stroke, so this one merely sets a new start and the next one
    // draws from 200.
    canvas->PenEvent(1, penX(200), penY(80), 8191);
    EXPECT_NEAR(inkInColumn(120), 0.0, 0.01) << "no line across the gap";
    canvas->PenEvent(1, penX(240), penY(80), 8191);
    EXPECT_NEAR(inkInColumn(220), 7.0, 0.1);
}

TEST_F(CanvasTest, APointOnNoDisplayIsIgnored)
{
    canvas->PenEvent(1, penX(40), penY(80), 4096);
    const double before = ink();
    // Beyond the 3840 x 2160 pen area. The label keeps 50%, so an ignored report does not touch it
    // either.
    canvas->PenEvent(1, 9000, 9000, 8191);
    EXPECT_EQ(canvas->percentLabel()->text(), QStringLiteral("Pressure  50%"));
    // Now the pen position fits the display's pen area, but its logical rectangle is empty, which
    // must also drop the report.
    CGlobalData::LogicScreenArray[1] = QRect(0, 0, 0, 0);
    canvas->PenEvent(1, penX(200), penY(80), 8191);
    EXPECT_NEAR(ink(), before, 0.01);
    EXPECT_EQ(canvas->percentLabel()->text(), QStringLiteral("Pressure  50%"));
}

TEST_F(CanvasTest, ClearShowsTheBackgroundPicture)
{
    canvas->PenEvent(1, penX(40), penY(80), 8191);
    canvas->PenEvent(1, penX(200), penY(80), 8191);
    // The line is 160 pixels long and 7 wide, about 1120 in all, so 100 leaves a wide margin.
    ASSERT_GT(ink(), 100.0);
    QTest::mouseClick(canvas->clearButton(), Qt::LeftButton);
    EXPECT_NEAR(ink(), 0.0, 0.01);
    // The picture is read through a Qt resource path, so the resources have to be registered
    // first.
    initArtResources();
    canvas->SetBackgroundPic(QStringLiteral(":/image/Res/eraseme.png"));
    canvas->clear();
    EXPECT_EQ(canvas->drawing().size(), QSize(298, 124));
}

} // namespace
} // namespace quill
