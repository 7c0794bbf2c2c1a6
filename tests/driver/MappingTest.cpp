// The mapping from a tablet point to a screen point, case by case.

#include "PenFixture.h"

#include "platform/DisplaysX11.h"
#include "support/CapturedLog.h"
#include "support/Xvfb.h"

#include <cmath>
#include <limits>

using namespace quill;
using namespace quill::driver;

namespace {

// The records give the work area in hundredths of an inch, so one of their units is 50.8 lines
// here: TX = 250 becomes 12700, a quarter of the width. Quarters of this tablet also land on whole
// pixels of a 1920 x 1080 screen, which keeps the expected values below exact.
constexpr int64_t kMaxX = 50800, kMaxY = 30480; // 10 x 6 inches at 5080 lines per inch

// Serves both as what a mapping gave and as what a case wants. With ok false the coordinates still
// count where a test compares them: a point outside the work area is clamped, not dropped.
struct Mapped
{
    bool ok;
    double x, y;
    // Read back from the tablet after the mapping, because turning the tablet rewrites the tilt in
    // place along with the point.
    int8_t tiltX, tiltY;
};

// Writes the pen's state straight into the tablet and calls the mapping alone, so no report is
// parsed and no event is posted. The state stays in the tablet afterwards; a second call
// overwrites the fields set here but keeps the work area, calibration and rotation that the
// commands left.
Mapped mapPoint(CTablet *t, int64_t x, int64_t y, int8_t tiltX = 0, int8_t tiltY = 0, uint16_t pressure = 100)
{
    t->m_X = x;
    t->m_Y = y;
    t->m_TiltX = tiltX;
    t->m_TiltY = tiltY;
    t->m_Pressure = pressure;
    t->m_InRange = 1;
    const bool ok = t->m_EventPort->TabletPointToScreenPoint();
    return {ok, t->m_EventPort->m_CursorX, t->m_EventPort->m_CursorY, t->m_TiltX, t->m_TiltY};
}

} // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Mapping : public test::PenFixture
{
};

TEST_F(Mapping, CornersOfTheWholeTabletMapExactly)
{
    CTablet *t = addTablet(0x5201, 0x10, kMaxX, kMaxY);
    command(test::kTbF, encodeTabletConfig(wholeTablet(t, 0, 0, 1920, 1080)));
    EXPECT_EQ(t->m_WorkRect.right, kMaxX);
    EXPECT_EQ(t->m_WorkRect.bottom, kMaxY);
    // The scale is screen width over work width with no "minus one": 50800 * 1920 / 50800 = 1920,
    // one past the last pixel column. The exact comparison would catch a mapping that ends at
    // 1919.
    Mapped far = mapPoint(t, kMaxX, kMaxY);
    EXPECT_TRUE(far.ok);
    EXPECT_EQ(far.x, 1920);
    EXPECT_EQ(far.y, 1080);
    Mapped origin = mapPoint(t, 0, 0);
    EXPECT_TRUE(origin.ok);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
}

TEST_F(Mapping, TableOfCases)
{
    struct Case {
        const char *what;
        // Runs after the tablet and the displays are in place, so it can send commands and then
        // overwrite single fields that no command here sets.
        std::function<void(test::PenFixture &, CTablet *)> setUp;
        int64_t x, y;
        int8_t tiltX, tiltY;
        Mapped want;
    };
    // The middle half of the tablet in each direction.
    auto partialWorkArea = [](test::PenFixture &, CTablet *t) {
        // In lines this work area runs from (12700, 7620) and measures 25400 x 15240. The tablet's
        // middle gives (25400 - 12700) * 1920 / 25400 = 960. The point (5000, 20000) lies left of
        // it, so x stops at 0 while y is still scaled, to about 877.3.
        tagTabletConfig c = test::PenFixture::wholeTablet(t, 0, 0, 1920, 1080);
        c.TX = 250; c.TY = 150; c.TW = 500; c.TH = 300;
        command(test::kTbF, encodeTabletConfig(c));
    };
    // A turned tablet needs both records: 'tbF' brings the screen area with the work area, and
    // 'tbFH' sets the tablet's own rectangle, whose sides change places for orientation 1.
    auto sendBoth = [](const tagTabletConfig &c) {
        command(test::kTbF, encodeTabletConfig(c));
        command(test::kTbFH, encodeTabletConfig(c));
    };
    const Case cases[] = {
        {"partial work area: its middle is the screen's middle",
         partialWorkArea,
         25400, 15240, 0, 0, {true, 960, 540, 0, 0}},
        {"partial work area: its corner is the screen's corner",
         partialWorkArea,
         12700, 7620, 0, 0, {true, 0, 0, 0, 0}},
        {"outside the work area: clamped to the edge, not mapped",
         partialWorkArea,
         5000, 20000, 0, 0, {false, 0, (20000 - 7620) * 1080 / 15240.0, 0, 0}},
        {"part of the second of two displays",
         [&](test::PenFixture &f, CTablet *t) {
             (void)f;
             // The screen area starts at x = 1920, so the far corner is 1920 + 1280 = 3200. It
             // covers only part of the 2560 x 1440 display, which shows that the record's area
             // counts and not the display's size.
             command(test::kTbF, encodeTabletConfig(test::PenFixture::wholeTablet(t, 1920, 0, 1280, 720)));
         },
         kMaxX, kMaxY, 0, 0, {true, 3200, 720, 0, 0}},
        {"orientation 1",
         [&](test::PenFixture &, CTablet *t) {
             tagTabletConfig c = test::PenFixture::wholeTablet(t, 0, 0, 1920, 1080);
             // Width and height are given as the turned tablet is seen, hence 600 x 1000. The
             // point is a quarter along both axes: x = (1 - 1/4) * 1920 = 1440 and y = 1/4 * 1080
             // = 270. The tilt turns with it, (10, 20) to (20, -10).
             c.Orientation = 1; c.TW = 600; c.TH = 1000;
             sendBoth(c);
         },
         12700, 7620, 10, 20, {true, 1440, 270, 20, -10}},
        {"orientation 2",
         [&](test::PenFixture &, CTablet *t) {
             tagTabletConfig c = test::PenFixture::wholeTablet(t, 0, 0, 1920, 1080);
             c.Orientation = 2;
             sendBoth(c);
         },
         12700, 7620, 10, 20, {true, 480, 270, -10, -20}},
        {"orientation 3",
         [&](test::PenFixture &, CTablet *t) {
             tagTabletConfig c = test::PenFixture::wholeTablet(t, 0, 0, 1920, 1080);
             // The opposite quarter turn: x = 1/4 * 1920 = 480 and y = (1 - 1/4) * 1080 = 810,
             // with the tilt going from (10, 20) to (-20, 10).
             c.Orientation = 3; c.TW = 600; c.TH = 1000;
             sendBoth(c);
         },
         12700, 7620, 10, 20, {true, 480, 810, -20, 10}},
        {"calibration on: scale 2 about the middle",
         [&](test::PenFixture &, CTablet *t) {
             tagTabletConfig c = test::PenFixture::wholeTablet(t, 0, 0, 1920, 1080);
             // The distance from the middle is divided by the scale. 2540 lines right of the
             // middle are 96 pixels uncalibrated, and 48 with a scale of 2; 1524 lines down are 54
             // pixels and become 27.
             c.fKX = 2; c.fKY = 2;
             command(test::kTbF, encodeTabletConfig(c));
         },
         25400 + 2540, 15240 + 1524, 0, 0, {true, 960 + 48, 540 + 27, 0, 0}},
        {"calibration with a zero scale stays off",
         [&](test::PenFixture &, CTablet *t) {
             tagTabletConfig c = test::PenFixture::wholeTablet(t, 0, 0, 1920, 1080);
             // One zero scale switches off the calibration of both axes: fKY = 2 alone would halve
             // the vertical distance, yet the full 54 pixels are expected beside the full 96.
             c.fKX = 0; c.fKY = 2;
             command(test::kTbF, encodeTabletConfig(c));
         },
         25400 + 2540, 15240 + 1524, 0, 0, {true, 960 + 96, 540 + 54, 0, 0}},
        {"cursor offset",
         [&](test::PenFixture &, CTablet *t) {
             command(test::kTbF, encodeTabletConfig(test::PenFixture::wholeTablet(t, 0, 0, 1920, 1080)));
             // The offset is in screen points and is added after the mapping: 960 + 12 = 972 and
             // 540 - 7 = 533.
             t->m_PenOffSet = 1; t->m_PenOffSetX = 12; t->m_PenOffSetY = -7;
         },
         25400, 15240, 0, 0, {true, 972, 533, 0, 0}},
        {"cursor offset is not applied in precision mode",
         [&](test::PenFixture &, CTablet *t) {
             tagTabletConfig c = test::PenFixture::wholeTablet(t, 0, 0, 1920, 1080);
             c.PrecisionMode = 1;
             // The rectangle is x, y, width, height, so the tablet's middle goes to 100 + 400 / 2
             // = 300 and 100 + 200 / 2 = 200. The offset set below would make this (312, 193) if
             // it were applied.
             c.PrecisionRect[0] = 100; c.PrecisionRect[1] = 100; c.PrecisionRect[2] = 400; c.PrecisionRect[3] = 200;
             command(test::kTbFF, encodeTabletConfig(c));
             t->m_PenOffSet = 1; t->m_PenOffSetX = 12; t->m_PenOffSetY = -7;
         },
         25400, 15240, 0, 0, {true, 300, 200, 0, 0}},
        {"empty work area from 'tbFH' maps nothing",
         [&](test::PenFixture &, CTablet *t) {
             tagTabletConfig c = test::PenFixture::wholeTablet(t, 0, 0, 1920, 1080);
             // 'tbF' takes a zero size to mean the whole tablet, but 'tbFH' takes it literally.
             // The mapping must then refuse the point before dividing by the work area's size.
             c.TW = 0; c.TH = 0;
             command(test::kTbFH, encodeTabletConfig(c));
         },
         25400, 15240, 0, 0, {false, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        // Each case begins with a new tablet, so the orientation, calibration, offset or precision
        // mode of the case before can't leak into it.
        CTablet::Close();
        CTablet *t = addTablet(0x5201, 0x10, kMaxX, kMaxY);
        displays.setLayout({platform::TestDisplays::display(1, 0, 0, 1920, 1080),
                            platform::TestDisplays::display(2, 1920, 0, 2560, 1440)});
        c.setUp(*this, t);
        const Mapped got = mapPoint(t, c.x, c.y, c.tiltX, c.tiltY);
        EXPECT_EQ(got.ok, c.want.ok) << c.what;
        // A tolerance, because some expected values aren't whole numbers: 12380 * 1080 / 15240 is
        // about 877.32.
        EXPECT_NEAR(got.x, c.want.x, 1e-6) << c.what;
        EXPECT_NEAR(got.y, c.want.y, 1e-6) << c.what;
        EXPECT_EQ(got.tiltX, c.want.tiltX) << c.what;
        EXPECT_EQ(got.tiltY, c.want.tiltY) << c.what;
    }
}

TEST_F(Mapping, PointOutsideTheWorkAreaPostsAMoveWithoutPressure)
{
    CTablet *t = addTablet(0x5201, 0x10, kMaxX, kMaxY);
    tagTabletConfig c = wholeTablet(t, 0, 0, 1920, 1080);
    c.TX = 250; c.TY = 150; c.TW = 500; c.TH = 300;
    command(test::kTbF, encodeTabletConfig(c));
    // A first report inside the work area, with pressure, so that the next one is a pen leaving
    // the area and not a pen arriving. Its events are cleared, since just the second report's are
    // under test.
    feed(t, report(0xA1, 25400, 15240, 5000));
    sink.clear();
    // x = 1000 is left of the work area's edge at 12700, so the pointer stays at the screen's left
    // edge. The report still carries pressure 5000, and the event must not, or the pen would go on
    // drawing along the edge.
    feed(t, report(0xA1, 1000, 15240, 5000));
    const auto events = sink.mouseEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].x, 0);
    EXPECT_EQ(events[0].y, 540);
    EXPECT_EQ(events[0].tablet.pressure, 0);
}

TEST_F(Mapping, RotatedPenDisplayTurnsWithItsScreenAndTheRotatedFlag)
{
    // The layout is set before the tablet is added, so the search for the pen display's screen
    // already finds it as it is added. The screen's rectangle is given as turned, 1080 wide and
    // 1920 high.
    displays.setLayout({platform::TestDisplays::display(1, 0, 0, 1920, 1080),
                        platform::TestDisplays::display(2, 1920, 0, 1080, 1920, QStringLiteral("Pen DisplayNessa 16"), 90)});
    CTablet *t = addTablet(0x520C, 0x32, kMaxX, kMaxY);
    EXPECT_EQ(t->m_DisplayFound, 1);
    EXPECT_EQ(t->m_DisplayIndex, 1);
    EXPECT_EQ(t->m_DisplayRotation, 90);

    // Turn 90: X = (1 - fy) MaxX, Y = fx MaxY.
    Mapped a = mapPoint(t, 12700, 15240, 10, 20);
    EXPECT_TRUE(a.ok);
    EXPECT_NEAR(a.x, 1920 + 540, 1e-6);
    EXPECT_NEAR(a.y, 480, 1e-6);
    EXPECT_EQ(a.tiltX, 20);
    EXPECT_EQ(a.tiltY, -10);

    // Half a turn more when the display is turned against its screen: 270.
    t->m_Rotated = 1;
    // With the turn at 270, x comes from fy and y from 1 - fx. As fy is a half, x is the same as
    // before, and y and the signs of the tilt tell the two turns apart: y = 3/4 * 1920 = 1440.
    Mapped b = mapPoint(t, 12700, 15240, 10, 20);
    EXPECT_NEAR(b.x, 1920 + 540, 1e-6);
    EXPECT_NEAR(b.y, 1440, 1e-6);
    EXPECT_EQ(b.tiltX, -20);
    EXPECT_EQ(b.tiltY, 10);
}

// The rule the cases pin down: at least one of the four values differs from 1, neither scale is
// zero, and none is NaN or infinite. One bad value is enough to keep it off, however the others
// stand.
TEST_F(Mapping, CalibrationIsOnOnlyWhenItChangesSomethingAndCanBeComputed)
{
    struct Case { float kx, ky, xlc, ylc; bool on; };
    const float nan = std::nanf("");
    const Case cases[] = {
        {1, 1, 1, 1, false}, {2, 1, 1, 1, true}, {0.9f, 0.9f, 0.9f, 0.9f, true}, {1, 1, 1, 1.1f, true},
        {0, 1, 1, 1, false}, {1, 0, 0.5f, 1, false}, {0, 0.9f, 0.9f, 0.9f, false},
        {nan, 1, 1, 1, false}, {1, 1, INFINITY, 1, false},
    };
    CTablet *t = addTablet(0x5201, 0x10, kMaxX, kMaxY);
    // The mapping record and the pen-mode record both carry the calibration,
    // and both follow the same rule.
    for (uint32_t code : {test::kTbF, test::kTbFPenModes}) {
        for (const Case &c : cases) {
            tagTabletConfig cfg = wholeTablet(t, 0, 0, 1920, 1080);
            cfg.fKX = c.kx; cfg.fKY = c.ky; cfg.fXLC = c.xlc; cfg.fYLC = c.ylc;
            // Set to the opposite of what is wanted, so the command must write the flag both ways;
            // a handler that left it alone would fail each case.
            t->m_CalibrationOn = c.on ? 0 : 1;
            command(code, encodeTabletConfig(cfg));
            EXPECT_EQ(t->m_CalibrationOn, c.on ? 1 : 0)
                << std::hex << code << std::dec << ": " << c.kx << " " << c.ky << " " << c.xlc << " " << c.ylc;
        }
    }
}

TEST_F(Mapping, AVanishingCalibrationScaleThrowsPointsOffTheirOwnSide)
{
    CTablet *t = addTablet(0x5201, 0x10, kMaxX, kMaxY);
    // wantX and wantY are compared only where ok is true; in the other cases they are fillers.
    struct Case { float scale; int64_t x, y; bool ok; double wantX, wantY; };
    // The smallest float above zero. It still counts as a usable scale, unlike zero itself, so the
    // calibration is on and the division really happens.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const Case cases[] = {
        // Right of and below the middle: far off the tablet (even at infinity),
        // so outside the work area.
        {1e-30f, 30000, 20000, false, 0, 0},
        {tiny, 30000, 20000, false, 0, 0},
        // Left of and above it: negative, which becomes 1.
        {1e-30f, 20000, 10000, true, 1920.0 / kMaxX, 1080.0 / kMaxY},
        {tiny, 20000, 10000, true, 1920.0 / kMaxX, 1080.0 / kMaxY},
    };
    for (const Case &c : cases) {
        tagTabletConfig cfg = wholeTablet(t, 0, 0, 1920, 1080);
        // 20000 is 5400 lines left of the middle; divided by 1e-30 that is hugely negative and is
        // brought to 1, which maps to 1920 / 50800, about 0.038. 30000 is 4600 lines to the right
        // and grows past the far edge instead.
        cfg.fKX = cfg.fKY = c.scale;
        command(test::kTbF, encodeTabletConfig(cfg));
        ASSERT_EQ(t->m_CalibrationOn, 1);
        const Mapped got = mapPoint(t, c.x, c.y);
        EXPECT_EQ(got.ok, c.ok) << c.scale << " at " << c.x;
        if (c.ok) {
            EXPECT_NEAR(got.x, c.wantX, 1e-9);
            EXPECT_NEAR(got.y, c.wantY, 1e-9);
        }
    }
}

TEST_F(Mapping, RelativeModeMovesFromWhereThePointerWas)
{
    // Placed before the first report, because the relative movement starts from the pointer's
    // position at entry and not from the point under the pen.
    sink.setPointerLocation(100, 100);
    CTablet *t = addTablet(0x5201, 0x10, kMaxX, kMaxY);
    command(test::kTbF, encodeTabletConfig(wholeTablet(t, 0, 0, 1920, 1080)));
    t->m_RelativeMode[0] = 1;
    t->m_RelativeSpeed[0] = 5; // 5 x 0.2: one point per point
    feed(t, report(0xA0, 25400, 15240)); // entry takes the pointer where it is
    feed(t, report(0xA0, 25400, 15240)); // the mouse mode starts here
    EXPECT_EQ(t->m_EventPort->m_CursorX, 100);
    EXPECT_EQ(t->m_EventPort->m_CursorY, 100);
    // 2540 * 1920 / 50800 = 96 and 1524 * 1080 / 30480 = 54, added to the starting point at 100,
    // 100.
    feed(t, report(0xA0, 25400 + 2540, 15240 + 1524)); // 96, 54 points further
    EXPECT_NEAR(t->m_EventPort->m_CursorX, 196, 1e-6);
    EXPECT_NEAR(t->m_EventPort->m_CursorY, 154, 1e-6);
}

TEST_F(Mapping, RelativeModeScalesTheMovementBySpeedThenByAFifth)
{
    // Seventy units onto ten points: one unit is 1/7 of a point, a value
    // whose product with 3 and 0.2 depends on the order of the two factors.
    sink.setPointerLocation(0, 0);
    CTablet *t = addTablet(0x5201, 0x10, 70, 70);
    command(test::kTbF, encodeTabletConfig(wholeTablet(t, 0, 0, 10, 10)));
    // So small a tablet is about one hundredth of an inch across, where rounding the record's size
    // could change the work area. The 1/7 below holds only if it is the full 70 units.
    ASSERT_EQ(t->m_WorkRect.right, 70);
    t->m_RelativeMode[0] = 1;
    t->m_RelativeSpeed[0] = 3;
    feed(t, report(0xA0, 0, 0));
    feed(t, report(0xA0, 0, 0));
    feed(t, report(0xA0, 1, 0));
    const double total = double(1 * 10) / double(70);
    // Compared exactly, and evaluated from left to right as total * 3 and then * 0.2. The pointer
    // starts at 0, so adding the movement to it rounds nothing away; multiplying 3 by 0.2 first
    // may change the last bit.
    EXPECT_EQ(t->m_EventPort->m_CursorX, total * 3 * 0.2);
}

TEST_F(Mapping, WorkAreaCommandsAndTheirEdgeCases)
{
    CTablet *t = addTablet(0x5201, 0x10, kMaxX, kMaxY);
    tagTabletConfig c = wholeTablet(t, 0, 0, 1920, 1080);
    c.TW = 0; c.TH = 0;
    command(test::kTbF, encodeTabletConfig(c)); // zero size: the whole tablet
    EXPECT_EQ(t->m_WorkRect.right, kMaxX);
    EXPECT_EQ(t->m_WorkRect.bottom, kMaxY);

    c.Orientation = 1;
    // Sent twice on purpose: the sides must be swapped from the device's own size each time.
    // Swapping the current rectangle instead would turn it back to 50800 x 30480 on the second
    // command.
    command(test::kTbFH, encodeTabletConfig(c));
    command(test::kTbFH, encodeTabletConfig(c));
    EXPECT_EQ(t->m_TabletRect.right, kMaxY);
    EXPECT_EQ(t->m_TabletRect.bottom, kMaxX);
    EXPECT_EQ(t->m_WorkRect.right, 0); // the same record as a work area is empty

    // A device without a physical size keeps its work area; the screen area
    // is still taken.
    CTablet::Close();
    t = addTablet(0x5201, 0x10, 0, 0);
    command(test::kTbF, encodeTabletConfig(wholeTablet(t, 5, 6, 700, 800)));
    EXPECT_EQ(t->m_ScreenArea.x, 5);
    EXPECT_EQ(t->m_ScreenArea.height, 800);
    EXPECT_EQ(t->m_WorkRect.right, 0);
    EXPECT_FALSE(mapPoint(t, 10, 10).ok); // and nothing divides by its size
}

// Entry 0 of the table is the rectangle around the displays, and the displays themselves follow
// from entry 1. Code that picks a display by its place in the table depends on this shift by one.
TEST_F(Mapping, DisplayTableIsSortedByLeftThenTopAndNeverOverflows)
{
    displays.setLayout({platform::TestDisplays::display(1, 1920, 0, 1920, 1080),
                        platform::TestDisplays::display(2, 0, 0, 1920, 1080),
                        platform::TestDisplays::display(3, -1280, 0, 1280, 1024)});
    CTablet *t = addTablet(0x5201, 0x10, kMaxX, kMaxY);
    t->GetMainScreenRect();
    EXPECT_EQ(t->m_DisplayTable[0].x, -1280);
    // From the leftmost edge at -1280 to the rightmost at 1920 + 1920 = 3840, so 5120 in all.
    EXPECT_EQ(t->m_DisplayTable[0].width, 1280 + 3840);
    EXPECT_EQ(t->m_DisplayTable[1].x, -1280);
    EXPECT_EQ(t->m_DisplayTable[2].x, 0);
    EXPECT_EQ(t->m_DisplayTable[3].x, 1920);
    EXPECT_EQ(t->m_ScreenArea.x, -1280);

    // The displays come in from right to left, x = 1100 down to 0, so taking the first nine and
    // then sorting differs from sorting first: entry 1 is 300 and not 0.
    std::vector<platform::DisplayRecord> many;
    for (uint32_t i = 0; i < 12; ++i)
        many.push_back(platform::TestDisplays::display(i + 1, 100.0 * (11 - i), 0, 100, 100));
    // Nothing calls GetMainScreenRect after this; the change of layout has to refresh the table by
    // itself.
    displays.setLayout(many);
    // Ten displays count in the whole area (which starts at the origin); the
    // first nine are listed, sorted, and the rest of the list is not touched.
    EXPECT_EQ(t->m_DisplayTable[0].x, 0);
    // The ten displays that count reach from 200 to 1200. The width is still 1200, because the
    // area is stretched to take in the origin.
    EXPECT_EQ(t->m_DisplayTable[0].width, 1200);
    EXPECT_EQ(t->m_DisplayTable[1].x, 300);
    EXPECT_EQ(t->m_DisplayTable[9].x, 1100);
}

TEST_F(Mapping, PenDisplayWithoutItsScreenTakesTheLastOne)
{
    displays.setLayout({platform::TestDisplays::display(1, 0, 0, 1920, 1080),
                        platform::TestDisplays::display(2, 1920, 0, 1920, 1080, QStringLiteral("Other"))});
    CTablet *t = addTablet(0x520C, 0x32, kMaxX, kMaxY);
    EXPECT_EQ(t->m_DisplayFound, 0);
    EXPECT_EQ(t->m_DisplayIndex, 1);
    EXPECT_EQ(t->m_DisplayArea.x, 1920);
    // The agent names the screen itself when it was not found.
    tagTabletConfig c;
    c.SX = 100; c.SY = 200; c.SW = 300; c.SH = 400;
    // 'tbFx' sets the display area directly and leaves the work area to the other commands; the
    // record's S fields are all that this test fills in.
    command(test::kTbFx, encodeTabletConfig(c));
    EXPECT_EQ(t->m_DisplayArea.x, 100);
    EXPECT_EQ(t->m_DisplayArea.height, 400);
}

TEST_F(Mapping, PenDisplayOnAScreenOfItsNameMapsOntoThatScreen)
{
    // The names the screens' EDIDs carry, one per model family.
    struct Case {
        uint16_t pid;
        uint8_t cls;
        const char *screen;
        bool found;
    };
    // A longer name that begins with the family's name matches too, as "Pen DisplayNessa 16" does,
    // and "QMD2412" is accepted for both classes. The name of the other family must not match.
    const Case cases[] = {
        {0x520C, 0x32, "Pen DisplayNessa", true}, {0x520B, 0x32, "Pen DisplayNessa 16", true},
        {0x520D, 0x30, "Pen DisplayZiruz", true}, {0x520A, 0x30, "QMD2412", true},
        {0x520C, 0x32, "QMD2412", true},          {0x520C, 0x32, "Pen DisplayZiruz", false},
        {0x520D, 0x30, "Pen DisplayNessa", false},
    };
    for (const Case &c : cases) {
        driver::CTablet::Close();
        displays.setLayout({platform::TestDisplays::display(1, 0, 0, 1920, 1080),
                            platform::TestDisplays::display(2, -1280, 0, 1280, 800, QString::fromLatin1(c.screen))});
        CTablet *t = addTablet(c.pid, c.cls, kMaxX, kMaxY);
        // This is the check that tells a match from a miss. The index and the mapped point come
        // out the same either way, as the named screen is also the last one.
        EXPECT_EQ(t->m_DisplayFound, c.found ? 1 : 0) << c.screen;
        // Not found among two screens, the pen display is taken to be the
        // one added last.
        EXPECT_EQ(t->m_DisplayIndex, 1) << c.screen;
        // The middle of a 1280 x 800 screen at x = -1280: -1280 + 640 = -640, and 400.
        const Mapped m = mapPoint(t, kMaxX / 2, kMaxY / 2);
        EXPECT_TRUE(m.ok) << c.screen;
        EXPECT_NEAR(m.x, -640, 1e-6) << c.screen;
        EXPECT_NEAR(m.y, 400, 1e-6) << c.screen;
    }
}

TEST_F(Mapping, APenDisplayKnowsItsScreenByTheMonitorNameInTheScreensEdid)
{
    test::Xvfb xvfb(2560, 1440);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    struct Case {
        const char *monitor;
        uint8_t found;
    };
    for (const Case &c : {Case{"Pen DisplayNessa", 1}, Case{"Generic 27", 0}}) {
        ASSERT_TRUE(xvfb.setMonitorName(c.monitor));
        std::unique_ptr<platform::Displays> screens = platform::createX11Displays();
        ASSERT_TRUE(screens);
        // The fixture's displays are replaced by a pointer to an object that lives for one round
        // of this loop. From here to the restore there are only EXPECT checks: a failing ASSERT
        // would return at once and leave the pointer behind.
        platform::setDisplays(screens.get());
        driver::CTablet::Close();
        CTablet *t = addTablet(0x520C, 0x32, kMaxX, kMaxY);
        EXPECT_EQ(t->m_DisplayFound, c.found) << c.monitor;
        // Its own screen, or the only one there is: the pen covers it.
        const Mapped m = mapPoint(t, kMaxX / 2, kMaxY / 2);
        EXPECT_TRUE(m.ok) << c.monitor;
        EXPECT_NEAR(m.x, 1280, 1e-6) << c.monitor;
        EXPECT_NEAR(m.y, 720, 1e-6) << c.monitor;
        // The tablet goes first, while the displays it used are still there, and the fixture's
        // displays are put back before this round's object is destroyed.
        driver::CTablet::Close();
        platform::setDisplays(&displays);
    }
}

TEST_F(Mapping, PenDisplayWithoutAScreenOfItsNameMapsOntoThePrimaryAndSaysWhatItSaw)
{
    // Made before the tablet is added, because the search and its log line happen during that
    // step.
    test::CapturedLog log;
    displays.setLayout({platform::TestDisplays::display(1, 0, 0, 2560, 1440, QStringLiteral("Generic Monitor"))});
    CTablet *t = addTablet(0x520C, 0x32, kMaxX, kMaxY);
    EXPECT_EQ(t->m_DisplayFound, 0);
    const Mapped m = mapPoint(t, kMaxX / 2, kMaxY / 2);
    EXPECT_TRUE(m.ok);
    EXPECT_NEAR(m.x, 1280, 1e-6);
    EXPECT_NEAR(m.y, 720, 1e-6);
    ASSERT_EQ(log.matching(QStringLiteral("screens seen")).size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.matching(QStringLiteral("screens seen"))[0].contains(QStringLiteral("\"Generic Monitor\"")));

    // Each change of the layout runs the search again; the same screens are
    // not told twice, new ones are.
    displays.fireReconfiguration();
    // A repeat is judged by the screens seen and not by the number of searches, so a desktop that
    // keeps reporting the same layout doesn't fill the log.
    EXPECT_EQ(log.matching(QStringLiteral("screens seen")).size(), 1);
    displays.setLayout({platform::TestDisplays::display(1, 0, 0, 1920, 1080, QStringLiteral("Generic Monitor 2"))});
    EXPECT_EQ(log.matching(QStringLiteral("screens seen")).size(), 2);
    // The new layout reaches the mapping as well: the far corner is now at 1920, where the first
    // screen would have given 2560.
    EXPECT_NEAR(mapPoint(t, kMaxX, kMaxY).x, 1920, 1e-6);

    // An ordinary tablet has no screen of its own to look for.
    addTablet(0x5201, 0x10, kMaxX, kMaxY)->GetMainScreenRect();
    EXPECT_EQ(log.matching(QStringLiteral("screens seen")).size(), 2);
}

// The answers seen here are 2 near the top, 1 at the left, right and bottom edges or beyond the
// right one, and 0 elsewhere. The bottom strip begins somewhere between y = 1064, still 0, and y =
// 1070.
TEST_F(Mapping, EdgeOfTheScreenChoosesTheHidWay)
{
    CTablet *t = addTablet(0x5201, 0x10, kMaxX, kMaxY);
    CEventPort &e = *t->m_EventPort;
    struct Case { double x, y; int want; };
    const Case cases[] = {
        {0, 500, 1}, {1920, 500, 1}, {2500, 500, 1}, {500, 0, 2}, {500, 2, 2},
        {500, 1070, 1}, {500, 1064, 0}, {960, 540, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(e.ScreenBottomArea(CGPoint{c.x, c.y}), c.want) << c.x << "," << c.y;

    // With two displays side by side the right one's edge is its own right
    // edge, and a point above a shorter display compares with that display.
    displays.setLayout({platform::TestDisplays::display(1, 0, 0, 1920, 1080),
                        platform::TestDisplays::display(2, 1920, 0, 1280, 720)});
    // 710 is within ten points of the right display's bottom at 720, though far from the left
    // one's at 1080. The next point has x = 2000 as well, which is past the left display's edge
    // but inside the right display, so it gives 0.
    EXPECT_EQ(e.ScreenBottomArea(CGPoint{2000, 710}), 1);
    EXPECT_EQ(e.ScreenBottomArea(CGPoint{2000, 600}), 0);
}
