// The pressure curve, pressure hold and pressure off.

#include "PenFixture.h"

using namespace quill;
using namespace quill::driver;

// Checks how the pressure in a pen report becomes the pressure an event carries. Settings go in as
// encoded records through the command channel, after the tablet they act on has been added. The
// curve tests then call the conversion directly in the tablet's own units, while the hold and
// pressure-off test feeds tip-down reports and reads the event port's last point, which is scaled
// to 65535.
class Pressure : public test::PenFixture
{
protected:
    CTablet *tablet(int maxPressure = 8191)
    {
        CTablet *t = addTablet(0x5201, 0x10, 50800, 30480, maxPressure);
        command(test::kTbF, encodeTabletConfig(wholeTablet(t, 0, 0, 1920, 1080)));
        return t;
    }
    // Sends a whole pen record for slot 0, so the curve that is not chosen goes back to its
    // default.
    static void setCurve(tagPressBezier curve, bool eraser = false)
    {
        tagPenNode pen = DefaultPenNode();
        pen.PenIndex = 0;
        (eraser ? pen.EraseCurve : pen.PenCurve) = curve;
        command(test::kTbFPen, encodePenNode(pen));
    }
    // The pressure the events carry for a touch of `raw` (0..65535).
    uint16_t touch(CTablet *t, uint16_t raw, int64_t x = 25400)
    {
        feed(t, report(0xA1, x, 15240, raw));
        return t->m_EventPort->m_PointData.pressure;
    }
};

TEST_F(Pressure, DefaultCurveIsTheIdentity)
{
    CTablet *t = tablet();
    for (unsigned in : {0u, 1u, 100u, 2048u, 4095u, 4096u, 8000u, 8191u}) {
        const unsigned out = t->m_EventPort->caTabletPressure(in);
        // The values are unsigned, so the smaller is taken from the larger; a plain difference
        // could wrap.
        EXPECT_LE(out > in ? out - in : in - out, 1u) << in;
    }
}

TEST_F(Pressure, CurveTable)
{
    struct Case {
        const char *what;
        tagPressBezier curve;
        int maxPressure;
        unsigned in, out;
    };
    // In the first case the input 4096 of 8192 falls at the curve's midpoint, where the output is
    // 2 * 0.5 * 0.5 + 0.25 = 0.75, or 6144. The degenerate curve starts and ends at the same
    // input, 0.3, leaving no span to interpolate over.
    const Case cases[] = {
        {"control point at full output: half gives three quarters", {0, 0.5f, 0, 1}, 8192, 4096, 6144},
        {"zero stays zero whatever the curve", {0, 0.5f, 0, 1}, 8192, 0, 0},
        {"past the curve's end input: full", {0, 0.25f, 0.5f, 0.5f}, 8192, 6000, 8192},
        {"below the curve's start input: nothing", {0.5f, 0.75f, 0.5f, 1}, 8192, 2000, 0},
        {"an all-zero curve passes pressure through", {0, 0, 0, 0}, 8192, 1234, 1234},
        {"a degenerate curve passes pressure through", {0.3f, 0.3f, 0.2f, 0.3f}, 8192, 1234, 1234},
        {"no maximum pressure never divides", {0, 0.5f, 0, 1}, 0, 1234, 1234},
    };
    for (const Case &c : cases) {
        CTablet::Close();
        CTablet *t = tablet(c.maxPressure);
        setCurve(c.curve);
        EXPECT_EQ(t->m_EventPort->caTabletPressure(c.in), c.out) << c.what;
    }
}

TEST_F(Pressure, EraserEndUsesTheEraserCurve)
{
    CTablet *t = tablet(8192);
    setCurve({0, 0.5f, 0, 1}, true);
    // The tip flag picks the curve at each call, so the same input gives 6144 and then 4096.
    t->m_EraserTip = 1;
    EXPECT_EQ(t->m_EventPort->caTabletPressure(4096), 6144u);
    t->m_EraserTip = 0;
    EXPECT_EQ(t->m_EventPort->caTabletPressure(4096), 4096u);
}

TEST_F(Pressure, HoldKeepsTheHeldValueAndOffPostsFullPressureAlways)
{
    CTablet *t = tablet(8191);
    const uint16_t pressed = touch(t, 4000);
    // 4000 of 8191 is about 32003 of 65535; one raw step is about 8, so the tolerance of 10 allows
    // for one.
    EXPECT_NEAR(pressed, 4000.0 * 65535 / 8191, 10);

    QByteArray hold(24, '\0');
    hold[8] = 1;
    // Hold is switched on while the pen presses at 4000, and that becomes the held level.
    command(test::kTbFX, hold);
    EXPECT_EQ(touch(t, 0), pressed);      // lifted: still the held level
    EXPECT_EQ(touch(t, 8000), pressed);   // harder: still the held level
    hold[8] = 0;
    command(test::kTbFX, hold);
    EXPECT_NEAR(touch(t, 2000), 2000.0 * 65535 / 8191, 10);

    // Pressure off: every report carries full pressure, whatever the pen says.
    tagTabletConfig c = wholeTablet(t, 0, 0, 1920, 1080);
    c.DisablePressure = 1;
    command(test::kTbF, encodeTabletConfig(c));
    EXPECT_EQ(touch(t, 10), 0xFFFF);
    // The raw value is replaced too: the report said 10, the port holds the tablet's maximum.
    EXPECT_EQ(t->m_EventPort->m_RawPressure, 8191);
}

TEST_F(Pressure, PenRecordGoesToItsSlotAndABadIndexIsIgnored)
{
    CTablet *t = tablet();
    tagPenNode pen = DefaultPenNode();
    pen.PenIndex = 1;
    pen.Tilt = 1.5f;
    command(test::kTbFPen, encodePenNode(pen));
    EXPECT_FLOAT_EQ(t->m_PenData[1].Tilt, 1.5f);
    EXPECT_FLOAT_EQ(t->m_PenData[0].Tilt, 1.0f);
    pen.PenIndex = 7;
    pen.Tilt = 2.0f;
    // Tilt 2.0 differs from both stored values, so a write to either slot would show.
    command(test::kTbFPen, encodePenNode(pen));
    EXPECT_FLOAT_EQ(t->m_PenData[0].Tilt, 1.0f);
    EXPECT_FLOAT_EQ(t->m_PenData[1].Tilt, 1.5f);
}
