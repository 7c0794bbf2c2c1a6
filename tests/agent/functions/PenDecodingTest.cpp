// The executor's reading of pen reports: the point on the desktop for each
// orientation, tilt, the pressure curve, the switches of a pen and what a
// degenerate setting or device does.

#include "ExecutorFixture.h"

#include <cmath>
#include <functional>
#include <limits>

namespace quill::test {
namespace {

// Calls the pen parser directly instead of through run(), so a test can check its yes-or-no answer
// and then read the decoded values from action.m_MultiData.
class PenDecoding : public ExecutorFixture
{
protected:
    // Decodes one report as the analysis does, after the front application's
    // profile is looked up.
    bool decode(TabletDataEX &record)
    {
        // The curves and the tilt factor come from the profile, so a change a test makes to the
        // common profile counts from the next decode.
        action.FindForeAppConfig(&tablet());
        // Cleared for each report, so a value the parser does not write reads as zero and not as
        // the last report's. The pen index and the relative anchor lie outside this structure and
        // carry over.
        action.m_MultiData = tagMultiDriverData();
        return action.ParsePenData(record, identity, &tablet());
    }
};

// The report lies at 0.25 across and 0.125 down. Orientation 1 makes that 1 - 0.125 across and
// 0.25 down, so 0.875 * 1920 = 1680 and 0.25 * 1080 = 270, and its tilt (10, -20) becomes (20,
// 10). Orientation 2 mirrors both axes; orientation 3 gives 0.125 across and 0.75 down, which is
// (240, 810).
TEST_F(PenDecoding, EachOrientationTurnsPointAndTilt)
{
    struct Case
    {
        int orientation;
        double x, y;
        int tiltX, tiltY;
    };
    // The report: point (2000, 1000) of 8000 x 8000 counts, tilt (10, -20),
    // mapped onto a 1920 x 1080 screen.
    const Case cases[] = {
        {0, 480, 135, 10, -20},
        {1, 1680, 270, 20, 10},
        {2, 1440, 945, -10, 20},
        {3, 240, 810, -20, -10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.orientation);
        tablet().TabletConfig.Orientation = int16_t(c.orientation);
        TabletDataEX r = pen(0xA0, 2000, 1000);
        r.cTiltX = uint8_t(int8_t(10));
        // A negative tilt travels as its two's complement byte: -20 is stored as 236 and has to
        // come out signed again.
        r.cTiltY = uint8_t(int8_t(-20));
        ASSERT_TRUE(decode(r));
        EXPECT_DOUBLE_EQ(action.m_MultiData.fScreenX, c.x);
        EXPECT_DOUBLE_EQ(action.m_MultiData.fScreenY, c.y);
        EXPECT_EQ(action.m_MultiData.cTiltX, c.tiltX);
        EXPECT_EQ(action.m_MultiData.cTiltY, c.tiltY);
        EXPECT_EQ(action.m_MultiData.nScreenWidth, 1920);
        EXPECT_EQ(action.m_MultiData.nScreenHeight, 1080);
    }
}

TEST_F(PenDecoding, TiltIsScaledClampedAndCanBeSwitchedOff)
{
    tablet().CommonAppConfig.LargePen.Tilt = 3;
    TabletDataEX r = pen(0xA0, 10, 10);
    r.cTiltX = 30;
    r.cTiltY = uint8_t(int8_t(-5));
    ASSERT_TRUE(decode(r));
    // 30 * 3 = 90 is cut to the limit of 60, while -5 * 3 = -15 is within it and stays.
    EXPECT_EQ(action.m_MultiData.cTiltX, 60);
    EXPECT_EQ(action.m_MultiData.cTiltY, -15);

    // The factor is still 3 here, so the zeros below come from the switch alone.
    tablet().TabletConfig.LargePen_DisablePenTilt = 1;
    ASSERT_TRUE(decode(r));
    EXPECT_EQ(action.m_MultiData.cTiltX, 0);
    EXPECT_EQ(action.m_MultiData.cTiltY, 0);
}

// Results run up to 8191, not to the device's 8192: half pressure is 4095.5, cut to 4095. The soft
// curve's 6029 is what a quadratic Bezier from (0, 0) to (1, 1) with its bend at (0.25, 0.75)
// gives at 0.5, about 0.736 of 8191. The broken curve holds a NaN and has to give the same 4095 as
// the straight line.
TEST_F(PenDecoding, PressureFollowsThePensCurve)
{
    struct Case
    {
        const char *what;
        tagPressBezier curve;
        uint32_t pressure;
        int expected;
    };
    const Case cases[] = {
        {"the default curve is a straight line", {0, 0.5f, 0.5f, 1}, 4096, 4095},
        {"full pressure", {0, 0.5f, 0.5f, 1}, 8192, 8191},
        {"a soft curve", {0, 0.25f, 0.25f, 1}, 4096, 6029},
        {"a start past the input gives nothing", {0.6f, 0.7f, 0.5f, 1}, 4096, 0},
        {"a curve without a bend passes pressure through", {0.5f, 0.5f, 0.2f, 0.5f}, 4096, 4095},
        {"a broken curve gives a number", {std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f, 1}, 4096, 4095},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tablet().CommonAppConfig.LargePen.PenCurve = c.curve;
        TabletDataEX r = pen(0xA1, 100, 100, c.pressure);
        ASSERT_TRUE(decode(r));
        EXPECT_EQ(action.m_MultiData.nPressure, c.expected);
        // The tip bit follows the pressure after the curve, not the report: when the curve turns a
        // touch into 0, the status drops from 0xA1 to 0xA0.
        EXPECT_EQ(action.m_MultiData.bStatus, c.expected ? 0xA1 : 0xA0);
    }
}

TEST_F(PenDecoding, TheEraserEndTakesItsOwnCurveAndTheThinPenItsOwnSettings)
{
    // Only the eraser's curve is bent. The pen's own stays straight and would give 4095, so 6029
    // below proves which one was used.
    tablet().CommonAppConfig.LargePen.EraseCurve = {0, 0.25f, 0.25f, 1};
    TabletDataEX r = pen(0xE1, 100, 100, 4096);
    ASSERT_TRUE(decode(r));
    EXPECT_EQ(action.m_MultiData.nPressure, 6029);
    EXPECT_EQ(action.m_MultiData.bEraser, 1);
    EXPECT_EQ(action.m_bEraserEndInUse, 1);
    EXPECT_EQ(action.m_nPenIndex, 0);

    tablet().TabletConfig.ThinPen_DisableTipClick = 1;
    // Status 0x21 in place of 0xA1 is what names the thin pen, index 1.
    r = pen(0x21, 100, 100, 4096);
    ASSERT_TRUE(decode(r));
    EXPECT_EQ(action.m_nPenIndex, 1);
    EXPECT_EQ(action.m_MultiData.nPressure, 0);
    EXPECT_EQ(action.m_MultiData.bStatus, 0x20) << "a pen without tip clicks never delivers the tip";

    // Leaving, the thin pen is still the one named.
    r = pen(0xC0, 100, 100);
    ASSERT_TRUE(decode(r));
    EXPECT_EQ(action.m_nPenIndex, 1);
    // 0xC0 shares its 0x40 bit with the eraser's 0xE1, yet it must not count as an eraser.
    EXPECT_EQ(action.m_MultiData.bEraser, 0);
}

TEST_F(PenDecoding, DisablePressureGivesTheFullPressure)
{
    tablet().TabletConfig.DisablePressure = 1;
    TabletDataEX r = pen(0xA1, 100, 100, 10);
    ASSERT_TRUE(decode(r));
    // This is the device's MaxPressure itself, one more than the 8191 the curve gives at full
    // pressure.
    EXPECT_EQ(action.m_MultiData.nPressure, 8192);
}

// Each case spoils one value of an otherwise good setup, so a refusal can only come from that
// value. The huge work area is a finite float close to the type's limit, which a check for NaN
// alone would let through.
TEST_F(PenDecoding, DegenerateSettingsAndDevicesAreRefusedWithoutHarm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<const char *, std::function<void(tagDeviceAttributes &, tagTabletConfig &)>> cases[] = {
        {"zero work-area width", [](tagDeviceAttributes &, tagTabletConfig &c) { c.TW = 0; }},
        {"zero work-area height", [](tagDeviceAttributes &, tagTabletConfig &c) { c.TH = 0; }},
        {"work area NaN", [nan](tagDeviceAttributes &, tagTabletConfig &c) { c.TW = nan; }},
        {"work area huge", [](tagDeviceAttributes &, tagTabletConfig &c) { c.TW = 3e38f; }},
        {"empty mapped screen", [](tagDeviceAttributes &, tagTabletConfig &c) { c.ScreenId = 4; }},
        {"mapped screen out of the table", [](tagDeviceAttributes &, tagTabletConfig &c) { c.ScreenId = 77; }},
        {"orientation 4", [](tagDeviceAttributes &, tagTabletConfig &c) { c.Orientation = 4; }},
        {"orientation -1", [](tagDeviceAttributes &, tagTabletConfig &c) { c.Orientation = -1; }},
        {"no maximum pressure", [](tagDeviceAttributes &d, tagTabletConfig &) { d.MaxPressure = 0; }},
        {"no width", [](tagDeviceAttributes &d, tagTabletConfig &) { d.Width = 0; }},
        {"no height", [](tagDeviceAttributes &d, tagTabletConfig &) { d.Height = 0; }},
        {"no resolution", [](tagDeviceAttributes &d, tagTabletConfig &) { d.LDPI = 0; }},
        {"no maximum X", [](tagDeviceAttributes &d, tagTabletConfig &) { d.MaxX = 0; }},
        {"a pen display without zoom", [](tagDeviceAttributes &d, tagTabletConfig &) { d.TabletType = 48; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        // Both are put back after each case; otherwise the first spoiled value would make all
        // later cases pass for the wrong reason. The check between is an EXPECT, so the loop goes
        // on to restore them even when it fails.
        const tagDeviceAttributes savedIdentity = identity;
        const tagTabletConfig savedConfig = tablet().TabletConfig;
        c.second(identity, tablet().TabletConfig);
        TabletDataEX r = pen(0xA1, 4000, 4000, 100);
        EXPECT_FALSE(decode(r));
        identity = savedIdentity;
        tablet().TabletConfig = savedConfig;
    }
    TabletDataEX r = pen(0xA1, 4000, 4000, 100);
    // Called directly because decode() always passes a tablet.
    EXPECT_FALSE(action.ParsePenData(r, identity, nullptr));

    // Points far outside the device and an orientation that turns them past
    // its edge are clamped, not wrapped.
    for (int o = 0; o < 4; ++o) {
        SCOPED_TRACE(o);
        tablet().TabletConfig.Orientation = int16_t(o);
        // The largest unsigned value would read as -1 if taken as signed, and subtracting it from
        // the maximum when turning would go below zero. Either way the point must end within
        // pixels 0 to 1919 and 0 to 1079.
        r = pen(0xA0, 0xFFFFFFFF, 0xFFFFFFFF);
        ASSERT_TRUE(decode(r));
        EXPECT_GE(action.m_MultiData.fScreenX, 0);
        EXPECT_LE(action.m_MultiData.fScreenX, 1919);
        EXPECT_GE(action.m_MultiData.fScreenY, 0);
        EXPECT_LE(action.m_MultiData.fScreenY, 1079);
    }
}

TEST_F(PenDecoding, APenDisplayMapsOntoItsOwnScreen)
{
    identity.TabletType = 48;
    summary.DevType = 0x30;
    tablet().TabletConfig.fKX = tablet().TabletConfig.fKY = 1;
    tablet().TabletConfig.fXLC = tablet().TabletConfig.fYLC = 1;
    CGlobalData::ScreenArray[2] = QRect(1920, 0, 1600, 900);
    // ScreenId still names screen 1, but the expected point lies on screen 2, so a pen display
    // follows these numbers and not the mapping setting.
    action.SetDisplayNumbers(2, 1);
    TabletDataEX r = pen(0xA0, 4000, 2000);
    ASSERT_TRUE(decode(r));
    // Half of 1600 is 800, added to the screen's left edge at 1920; a quarter of 900 is 225.
    EXPECT_DOUBLE_EQ(action.m_MultiData.fScreenX, 1920 + 800);
    EXPECT_DOUBLE_EQ(action.m_MultiData.fScreenY, 225);
    CGlobalData::ScreenArray[2] = QRect();
}

// The anchor lives in the action between reports, so these decodes depend on their order.
TEST_F(PenDecoding, TheRelativeTrackerAnchorsOnComingInAndOnLeaving)
{
    // Speed 4: one step per 19 counts. Both pens, as the thin pen may be the
    // one named when a pen leaves.
    tablet().TabletConfig.LargePen_RelativeCoords = tablet().TabletConfig.ThinPen_RelativeCoords = 1;
    TabletDataEX r = pen(0xC0, 1000, 1000);
    ASSERT_TRUE(decode(r));
    EXPECT_EQ(action.m_MultiData.nRelativeX, 0);

    // The first hover after coming in anchors; the next moves from there.
    r = pen(0xA0, 2000, 2000);
    ASSERT_TRUE(decode(r));
    // Measured from the first report this would be 1000 / 19, about 52 steps; zero shows that the
    // hover set a new anchor.
    EXPECT_EQ(action.m_MultiData.nRelativeX, 0);
    EXPECT_EQ(action.m_MultiData.nRelativeY, 0);
    r = pen(0xA0, 2190, 1810);
    ASSERT_TRUE(decode(r));
    // 190 counts right and 190 up, at 19 a step, give 10 and -10.
    EXPECT_EQ(action.m_MultiData.nRelativeX, 10);
    EXPECT_EQ(action.m_MultiData.nRelativeY, -10);

    // Leaving anchors where the pen left; coming in touching moves from there.
    r = pen(0xC0, 3000, 3000);
    ASSERT_TRUE(decode(r));
    r = pen(0xA1, 3038, 3000, 100);
    ASSERT_TRUE(decode(r));
    // 3038 - 3000 = 38 counts, two steps: a touch right after 0xC0 moves from the anchor, where a
    // hover would have replaced it.
    EXPECT_EQ(action.m_MultiData.nRelativeX, 2);
    EXPECT_EQ(action.m_MultiData.nRelativeY, 0);
    EXPECT_DOUBLE_EQ(action.m_MultiData.fScreenX, 0) << "no screen point in relative mode";
}

} // namespace
} // namespace quill::test
