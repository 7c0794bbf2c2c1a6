// The pen-display page's rules without a window.

#include "agent/pages/display/PenDisplayLogic.h"
#include "agent/store/TabletXMLData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quill::pendisplay {
namespace {

// Feeds each step's kind back in as the start of the next and collects the kinds. The state comes
// by value, so the caller's s stays at its starting point and can be used again. Only kind moves
// on; the mask, the screen count and the own screen hold for the whole walk.
std::vector<int> walk(DisplaySwitchState s, int steps, std::vector<bool> *flags = nullptr)
{
    std::vector<int> kinds;
    for (int i = 0; i < steps; ++i) {
        const DisplaySwitchStep step = nextDisplaySwitch(s);
        kinds.push_back(step.kind);
        if (flags)
            flags->push_back(step.flag);
        s.kind = step.kind;
    }
    return kinds;
}

// A pen tablet has no screen of its own to leave out, so the kinds run through 1, 2 and 3, wrap to
// 0 for all displays and begin again. The step is not marked for sending.
TEST(DisplaySwitchTest, PenTabletStepsThroughAllDisplaysAndEachScreen)
{
    DisplaySwitchState s;
    s.screenCount = 3;
    EXPECT_EQ(walk(s, 5), (std::vector<int>{1, 2, 3, 0, 1}));
    EXPECT_FALSE(nextDisplaySwitch(s).send);
}

// With its own screen 2 of 3 the pen display goes 2, 3, 0, 1 and then 3 again, since stepping from
// 1 jumps over 2. The flag stays true as long as the step lands on a target other than the own
// screen.
TEST(DisplaySwitchTest, PenDisplaySkipsItsOwnScreenAndExcludedTargets)
{
    DisplaySwitchState s;
    s.penDisplay = true;
    s.screenCount = 3;
    s.ownScreen = 2;
    s.kind = 2;
    std::vector<bool> flags;
    EXPECT_EQ(walk(s, 4, &flags), (std::vector<int>{3, 0, 1, 3}));
    EXPECT_EQ(flags, (std::vector<bool>{true, true, true, true}));

    // Bits 0 and 1 exclude all displays and screen 1, and screen 2 is the own one. The search
    // comes round to 3, where it began, and that still counts as a switch to send.
    s.kind = 3;
    s.mask = 0b11;
    const DisplaySwitchStep stay = nextDisplaySwitch(s);
    EXPECT_EQ(stay.kind, 3);
    EXPECT_TRUE(stay.flag);
    EXPECT_TRUE(stay.send);

    // Every other target excluded: back on the own screen the flag clears.
    s.kind = 2;
    // Bits 0, 1 and 3 are set, which leaves only the own screen 2.
    s.mask = 0b1011;
    const DisplaySwitchStep home = nextDisplaySwitch(s);
    EXPECT_EQ(home.kind, 2);
    EXPECT_FALSE(home.flag);
}

TEST(DisplaySwitchTest, OneScreenClearsTheFlagAndSendsNothing)
{
    DisplaySwitchState s;
    s.penDisplay = true;
    s.screenCount = 1;
    s.ownScreen = 1;
    s.kind = 1;
    const DisplaySwitchStep step = nextDisplaySwitch(s);
    EXPECT_FALSE(step.flag);
    EXPECT_FALSE(step.send);
    EXPECT_EQ(step.kind, 1);
}

// The search passes over kinds 0 to 2 and so never meets its start, 12, again. It must end all the
// same and give the kind back unchanged.
TEST(DisplaySwitchTest, AKindOutsideTheTableEndsTheWalk)
{
    DisplaySwitchState s;
    s.penDisplay = true;
    s.screenCount = 2;
    s.ownScreen = 1;
    s.kind = 12;
    s.mask = 0b101;   // 0 and 2 excluded, 1 own: nowhere to go
    EXPECT_EQ(nextDisplaySwitch(s).kind, 12);
}

// The arguments are the box, the own screen, whether it is a pen display, the screen count and the
// mask. A set bit unticks its box, except for the own screen, for a box past the last screen (4 of
// 3) and for a pen tablet, where the box stays ticked whatever the mask says.
TEST(DisplaySwitchTest, ExclusionBoxes)
{
    // own screen 2 of 3, bits 0 and 3 set
    EXPECT_FALSE(displaySwitchBoxChecked(0, 2, true, 3, 0b1001));
    EXPECT_TRUE(displaySwitchBoxChecked(1, 2, true, 3, 0b1001));
    EXPECT_TRUE(displaySwitchBoxChecked(2, 2, true, 3, 0b0100));
    EXPECT_FALSE(displaySwitchBoxChecked(3, 2, true, 3, 0b1001));
    EXPECT_TRUE(displaySwitchBoxChecked(4, 2, true, 3, 0b10000));
    EXPECT_TRUE(displaySwitchBoxChecked(3, 2, false, 3, 0b1001));
    // The last argument is the box's new state: unticking box 0 sets bit 0, and ticking box 1
    // clears bit 1 of 0b111.
    EXPECT_EQ(toggledExclusionMask(0, 0, false), 1);
    EXPECT_EQ(toggledExclusionMask(0b111, 1, true), 0b101);
}

// Orientations count quarter turns, so a flipped display adds two modulo four: 1 becomes 3, and 3
// becomes 1. A half turn undoes itself, which is why reading a screen and sending a choice use the
// same step.
TEST(RotationTest, FlippedDisplaysTurnByAHalf)
{
    EXPECT_EQ(orientationForScreen(1, true), 3);
    EXPECT_EQ(orientationForScreen(1, false), 1);
    EXPECT_EQ(orientationForScreen(3, true), 1);
    EXPECT_EQ(rotationToSend(1, true), 3);
    EXPECT_EQ(rotationToSend(1, false), 1);
}

// The floats 2.3f and 1.4f lie just below their decimal values, so cutting off the tenths instead
// of rounding could give 22 and 13. Results are held to 11 to 30. NaN fails each comparison with a
// bound and needs its own answer, 22.
TEST(PictureCommandTest, GammaIsRoundedAndKeptInRange)
{
    const struct { float gamma; int tenths; } cases[] = {
        {2.3f, 23}, {1.4f, 14}, {2.2f, 22}, {1.1f, 11}, {3.0f, 30},
        {0.0f, 11}, {25.5f, 30}, {std::numeric_limits<float>::quiet_NaN(), 22},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gammaTenths(c.gamma), c.tenths) << c.gamma;
}

// A fixed preset is one command with its number in the fifth byte. The user mode, reached as 10 or
// 11, sends the record's values and then a closing command; without a record only the closing one
// is left.
TEST(PictureCommandTest, ApplyOfPresetsAndTheUserMode)
{
    EXPECT_EQ(presetApplyCommands(9, nullptr), (QVector<PictureCommand>{{1, 1, 1, 0, 9, 0}}));
    EXPECT_TRUE(presetApplyCommands(12, nullptr).isEmpty());
    EXPECT_EQ(presetApplyCommands(11, nullptr), (QVector<PictureCommand>{{0, 240, 0, 0, 0, 0}}));

    tagTablet_XMLData record;
    record.ColorMode = 0;
    record.Temperature = 3;
    record.Gamma = 2.2f;
    record.Brightness = 75;
    record.Contrast = 50;
    EXPECT_EQ(presetApplyCommands(11, &record),
              (QVector<PictureCommand>{{1, 1, 2, 0, 3, 0}, {1, 2, 0, 0, 22, 0}, {1, 3, 0, 0, 75, 0},
                                       {1, 4, 0, 0, 50, 0}, {0, 240, 0, 0, 0, 0}}));
    record.ColorMode = 1;
    record.ColorR = 10;
    record.ColorG = 20;
    record.ColorB = 300;   // damaged: kept within a byte's channel range
    // Three channel commands take the place of the single temperature command, which makes seven
    // instead of five. Blue's 300 must be limited to 255 before it becomes a byte, or it would
    // wrap to 44.
    const QVector<PictureCommand> rgb = presetApplyCommands(10, &record);
    ASSERT_EQ(rgb.size(), 7);
    EXPECT_EQ(rgb[0], (PictureCommand{1, 1, 3, 1, 1, 10}));
    EXPECT_EQ(rgb[2], (PictureCommand{1, 1, 3, 1, 3, 255}));
    EXPECT_EQ(storedModePreviews(record).size(), 3);
}

// Previews start with 2 where applied commands start with 1. Code 130 ignores the value 4 passed
// in and opens the channel mode, 131 to 133 carry one channel each, and an unknown code such as
// 122 is refused.
TEST(PictureCommandTest, PreviewCodes)
{
    const struct { int code; PictureCommand cmd; } cases[] = {
        {121, {2, 1, 2, 0, 4, 0}}, {130, {2, 1, 3, 255, 255, 0}}, {131, {2, 1, 3, 1, 1, 4}},
        {132, {2, 1, 3, 1, 2, 4}}, {133, {2, 1, 3, 1, 3, 4}},     {200, {2, 2, 0, 0, 4, 0}},
        {300, {2, 3, 0, 0, 4, 0}}, {400, {2, 4, 0, 0, 4, 0}},
    };
    for (const auto &c : cases) {
        PictureCommand out;
        ASSERT_TRUE(previewCommand(c.code, 4, out)) << c.code;
        EXPECT_EQ(out, c.cmd) << c.code;
    }
    PictureCommand out;
    EXPECT_FALSE(previewCommand(122, 4, out));
}

// Markers run one ahead of the row up to row 6 and two ahead from row 8. Presets 10 and 11 share
// the user mode's row 9.
TEST(PictureCommandTest, PresetMarkersAndTexts)
{
    const struct { int preset; int row; int marker; } cases[] = {
        {1, 0, 1}, {6, 5, 6}, {7, 10, 12}, {8, 8, 10}, {9, 6, 7}, {10, 9, 11}, {11, 9, 11},
    };
    for (const auto &c : cases) {
        PresetMarker m;
        ASSERT_TRUE(presetMarker(c.preset, m)) << c.preset;
        EXPECT_EQ(m.row, c.row);
        EXPECT_EQ(m.marker, c.marker);
    }
    PresetMarker m;
    EXPECT_FALSE(presetMarker(12, m));
    EXPECT_FALSE(presetMarker(0, m));

    EXPECT_EQ(colorApplyMessage(QString(), QStringLiteral("Pantone®")),
              QStringLiteral("The color setting is now Pantone® ."));
    // Only the first placeholder is filled, and the quotes around it go with it. The date note
    // below differs: there the second #1 is replaced and the first stays.
    EXPECT_EQ(colorApplyMessage(QStringLiteral("\"#1\" and \"#1\""), QStringLiteral("x")),
              QStringLiteral("x and \"#1\""));
    EXPECT_EQ(colorDateNote(QString(), QStringLiteral("2026-12-16")), QStringLiteral("Set on 2026-12-16."));
    EXPECT_EQ(colorDateNote(QStringLiteral("#1 #1"), QStringLiteral("d")), QStringLiteral("#1 d"));
}

// Positions 1 to 4 stand for 30 minutes each and 5 for 0. The way back divides by 30 and drops the
// rest, so 45 gives 1 and 29 gives 5; 150 is capped at 4, and -60 is raised to 1.
TEST(SleepTimeTest, PositionsAndMinutes)
{
    EXPECT_EQ(sleepMinutesForPosition(5), 0);
    EXPECT_EQ(sleepMinutesForPosition(1), 30);
    EXPECT_EQ(sleepMinutesForPosition(4), 120);
    const struct { int minutes; int position; } cases[] = {
        {0, 5}, {29, 5}, {-29, 5}, {30, 1}, {45, 1}, {60, 2}, {90, 3}, {120, 4}, {150, 4}, {-60, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sleepPositionForMinutes(c.minutes), c.position) << c.minutes;
}

// The corner targets lie 170 pixels in from the edges (1920 - 170 = 1750, 1080 - 170 = 910), and
// the centre comes last. Each hit square reaches 60 pixels to the left of its target, so x = 110
// still counts and 109 does not.
TEST(CalibrationTest, TargetsSquaresAndFactors)
{
    const QVector<QPoint> t = calibrationTargets(1920, 1080);
    EXPECT_EQ(t, (QVector<QPoint>{{170, 170}, {170, 910}, {1750, 910}, {1750, 170}, {960, 540}}));
    const QVector<QRect> r = calibrationHitSquares(QRect(0, 0, 1920, 1080));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(r[i].contains(t[i])) << i;
        EXPECT_EQ(r[i].size(), QSize(120, 120));
    }
    EXPECT_TRUE(r[0].contains(QPoint(110, 170)));
    EXPECT_FALSE(r[0].contains(QPoint(109, 170)));

    const CalibrationFactors exact = calibrationFactors(t, t);
    EXPECT_FLOAT_EQ(exact.kx, 1);
    EXPECT_FLOAT_EQ(exact.ky, 1);
    EXPECT_FLOAT_EQ(exact.xlc, 1);
    EXPECT_FLOAT_EQ(exact.ylc, 1);

    // The centre factor is the target's x over the tapped x: 960 / 480 = 2 is still accepted, 960
    // / 479 is just above 2 and falls back to 1, and a tap at 0 would divide to infinity.
    QVector<QPoint> p = t;
    p[4] = QPoint(0, 540);
    EXPECT_FLOAT_EQ(calibrationFactors(p, t).xlc, 1);   // infinite
    p[4] = QPoint(480, 540);
    EXPECT_FLOAT_EQ(calibrationFactors(p, t).xlc, 2);
    p[4] = QPoint(479, 540);
    EXPECT_FLOAT_EQ(calibrationFactors(p, t).xlc, 1);   // above 2

    EXPECT_FLOAT_EQ(saneCalibrationFactor(-0.5f), 1);
    EXPECT_FLOAT_EQ(saneCalibrationFactor(std::numeric_limits<float>::quiet_NaN()), 1);
    EXPECT_FLOAT_EQ(saneCalibrationFactor(0.97f), 0.97f);
}

// Offsets count from the plot's centre (45, 45). A distance of 44 is taken and 45 is refused, and
// a refused point leaves the output as it was, here (44, 0).
TEST(CursorOffsetTest, PlotPicksInsideTheCircle)
{
    QPoint o(9, 9);
    ASSERT_TRUE(plotOffset(QPointF(45, 45), o));
    EXPECT_EQ(o, QPoint(0, 0));
    ASSERT_TRUE(plotOffset(QPointF(89, 45), o));
    EXPECT_EQ(o, QPoint(44, 0));
    EXPECT_FALSE(plotOffset(QPointF(0, 45), o));
    EXPECT_FALSE(plotOffset(QPointF(1, 1), o));   // a corner
    EXPECT_EQ(o, QPoint(44, 0));
    EXPECT_EQ(redDotPosition(0, 0), QPoint(185, 137));

    QPoint at;
    EXPECT_FALSE(previewCursorPosition(QPoint(100, 100), QPoint(0, 0), 0, 0, at));
    ASSERT_TRUE(previewCursorPosition(QPoint(600, 200), QPoint(0, 0), 10, -5, at));
    EXPECT_EQ(at, QPoint(113, 76));
}

// The frame is 320 by 225 around the cursor (1000 - 160 = 840, 500 - 112 = 388) and is pushed back
// inside the screen at the edges. The rectangle leaves out the frame's top 15 pixels, hence y =
// 403 and height 210, and is scaled to the physical screen: twice as large on 3840 by 2160.
TEST(PrecisionModeTest, FrameAndRectangle)
{
    EXPECT_EQ(precisionFramePosition(QPoint(1000, 500), 1920, 1080), QPoint(840, 388));
    EXPECT_EQ(precisionFramePosition(QPoint(50, 50), 1920, 1080), QPoint(0, 0));
    EXPECT_EQ(precisionFramePosition(QPoint(1910, 1075), 1920, 1080), QPoint(1600, 855));

    const QRect screen(0, 0, 1920, 1080);
    EXPECT_EQ(precisionRect(screen, {QRect(0, 0, 3840, 2160)}, QPoint(840, 388)), QRect(1680, 806, 640, 420));
    EXPECT_EQ(precisionRect(screen, {screen}, QPoint(840, 388)), QRect(840, 403, 320, 210));
    // No physical screen holds the corner: the window's own rectangle at scale 1.
    EXPECT_EQ(precisionRect(QRect(1920, 0, 1920, 1080), {screen}, QPoint(840, 388)),
              QRect(2760, 403, 320, 210));
}

} // namespace
} // namespace quill::pendisplay
