// A whole stroke through the driver's report entry, read back from the event
// log as another program would read it.

#include "PenFixture.h"

#include "platform/SystemEventSink.h"
#include "support/EventLogFile.h"
#include "support/TempEnvironment.h"

using namespace quill;
using namespace quill::driver;

namespace {

tagPenNode penWithCurve(int16_t index, tagPressBezier curve)
{
    tagPenNode pen = DefaultPenNode();
    pen.PenIndex = index;
    pen.PenCurve = curve;
    return pen;
}

} // namespace

class PenStroke : public test::PenFixture
{
};

TEST_F(PenStroke, HoverTouchMoveLiftLeaveGivesProximityMovesWithPressureAndTiltThenProximityOut)
{
    test::TempEnvironment env;
    const QString logPath = env.path() + QStringLiteral("/events.jsonl");
    platform::SystemEventSink logSink(logPath, false);
    platform::setEventSink(&logSink);

    CTablet *t = addTablet(0x5201, 0x10, 50800, 30480, 8192);
    command(test::kTbF, encodeTabletConfig(wholeTablet(t, 0, 0, 1920, 1080)));
    command(test::kTbFPen, encodePenNode(penWithCurve(0, {0.f, 0.5f, 0.f, 1.f})));

    feed(t, report(0xA0, 0, 0));                          // hover at the corner
    feed(t, report(0xA0, 25400, 15240, 0, 100, 10));       // hover over the middle
    feed(t, report(0xA1, 25400, 15240, 4096, 100, 10));    // touch at half pressure
    feed(t, report(0xA1, 50800, 30480, 8192, 100, 10));    // drag to the far corner
    feed(t, report(0xA0, 12700, 7620));                   // lift
    feed(t, report(0xA0, 50800, 30480, 0, 100, 10));      // hover to the far corner
    feed(t, report(0xC0, 0, 0));                          // leave
    platform::setEventSink(nullptr);

    const std::vector<QJsonObject> log = test::readEventLog(logPath);
    ASSERT_GE(log.size(), 8u);

    // In: a tablet-proximity event and a proximity move, pen pointer.
    EXPECT_EQ(log[0]["kind"].toString(), "proximity");
    EXPECT_EQ(log[0]["type"].toInt(), 24);
    EXPECT_EQ(log[0]["enter"].toInt(), 1);
    EXPECT_EQ(log[0]["pointerType"].toInt(), 1);
    EXPECT_EQ(log[0]["capabilityMask"].toInt(), 0x17C7);
    EXPECT_EQ(log[0]["tabletID"].toInt(), 0x5201);
    EXPECT_EQ(log[1]["kind"].toString(), "proximity");
    EXPECT_EQ(log[1]["type"].toInt(), 5);
    EXPECT_EQ(log[1]["enter"].toInt(), 1);
    // The rest of the proximity record; only the tablet-proximity event
    // carries a serial number and a unique id.
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i]["subtype"].toInt(), 2);
        EXPECT_EQ(log[i]["vendorID"].toInt(), 0x28BD);
        EXPECT_EQ(log[i]["pointerID"].toInt(), 0);
        EXPECT_EQ(log[i]["deviceID"].toInt(), 5);
        EXPECT_EQ(log[i]["systemTabletID"].toInt(), 2);
        EXPECT_EQ(log[i]["vendorPointerType"].toInt(), 0x0822);
        EXPECT_EQ(log[i]["capabilityMask"].toInt(), 0x17C7);
    }
    EXPECT_EQ(log[0]["pointerSerialNumber"].toInt(), 1);
    EXPECT_EQ(log[0]["uniqueID"].toDouble(), double(0x0000C02200000001ull));
    EXPECT_EQ(log[1]["pointerSerialNumber"].toInt(), 0);
    EXPECT_EQ(log[1]["uniqueID"].toDouble(), 0.0);

    // Out: the tablet-proximity event, leaving where the pen was last seen
    // (the leave report's zeros are no place). That is the far corner, on
    // the screen's bottom edge, where no proximity move follows it.
    const QJsonObject &outProx = log.back();
    EXPECT_EQ(outProx["type"].toInt(), 24);
    EXPECT_EQ(outProx["enter"].toInt(), 0);
    EXPECT_EQ(outProx["x"].toDouble(), 1920);
    EXPECT_EQ(outProx["y"].toDouble(), 1080);

    std::vector<QJsonObject> moves;
    for (const QJsonObject &e : log)
        if (e["kind"].toString() == "mouse")
            moves.push_back(e);
    auto at = [&](double x, double y) {
        std::vector<QJsonObject> found;
        for (const QJsonObject &e : moves)
            if (e["x"].toDouble() == x && e["y"].toDouble() == y)
                found.push_back(e);
        return found;
    };

    // The corner (0, 0) maps to (0, 0); near the edge the move goes the HID way.
    ASSERT_FALSE(at(0, 0).empty());
    EXPECT_EQ(at(0, 0)[0]["path"].toString(), "hid");

    // Hover over the middle: a Core Graphics move, no pressure, tilt as a
    // fraction of 60 degrees (byte 8 = 100 clamps to 60, byte 9 = 10 gives -10).
    const auto middle = at(960, 540);
    ASSERT_GE(middle.size(), 2u);
    EXPECT_EQ(middle[0]["path"].toString(), "cg");
    EXPECT_EQ(middle[0]["pressure"].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(middle[0]["tiltX"].toDouble(), 1.0);
    EXPECT_NEAR(middle[0]["tiltY"].toDouble(), -10 / 60.0, 1e-9);
    // The touch: half the input through the curve gives three quarters.
    EXPECT_NEAR(middle.back()["pressure"].toDouble(), 0.75, 1e-3);

    // (MaxX, MaxY) maps to (1920, 1080). With the tip down the pen drags
    // the left button there, carrying the full pressure; hovering there
    // later, past the right edge, is a HID move whose tilt is scaled to
    // +-32767.
    const auto corner = at(1920, 1080);
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_EQ(corner[0]["type"].toInt(), 6);
    EXPECT_EQ(corner[0]["path"].toString(), "cg");
    EXPECT_GT(corner[0]["pressure"].toDouble(), 0.99);
    EXPECT_EQ(corner[1]["type"].toInt(), 5);
    EXPECT_EQ(corner[1]["path"].toString(), "hid");
    EXPECT_EQ(corner[1]["tiltX"].toInt(), 32767);
    EXPECT_EQ(corner[1]["tiltY"].toInt(), -10 * 32767 / 60);

    // The lift: the left release, then a move, both without pressure.
    const auto lifted = at(480, 270);
    ASSERT_EQ(lifted.size(), 2u);
    EXPECT_EQ(lifted[0]["type"].toInt(), 2);
    EXPECT_EQ(lifted[1]["type"].toInt(), 5);
    EXPECT_EQ(lifted[0]["pressure"].toDouble(), 0.0);
    EXPECT_EQ(lifted[1]["pressure"].toDouble(), 0.0);
}

TEST_F(PenStroke, TheFrontApplicationOfTheNoProximityClassGetsNoProximityEvents)
{
    workspace.setFrontApplicationName(QStringLiteral("WPS Office"));
    CTablet *t = addTablet(0x5201, 0x10, 50800, 30480);
    command(test::kTbF, encodeTabletConfig(wholeTablet(t, 0, 0, 1920, 1080)));
    feed(t, report(0xA0, 25400, 15240));
    feed(t, report(0xA0, 25500, 15240));
    feed(t, report(0xC0, 0, 0));
    int proximity = 0, mouse = 0;
    for (const auto &e : sink.mouseEvents())
        (e.hasProximity() ? proximity : mouse)++;
    EXPECT_EQ(proximity, 0);
    EXPECT_EQ(mouse, 2);

    // Another application gets them again at the next entry.
    workspace.setFrontApplicationName(QStringLiteral("Krita"));
    sink.clear();
    feed(t, report(0xA0, 25400, 15240));
    ASSERT_FALSE(sink.mouseEvents().empty());
    EXPECT_TRUE(sink.mouseEvents().front().hasProximity());
}

TEST_F(PenStroke, FrontApplicationClassesFollowTheTableInOrder)
{
    struct Case { const char *name; int cls; };
    const Case cases[] = {
        {"Adobe Premiere Pro", 8}, {"Pages", 10}, {"CLIP STUDIO PAINT", 11}, {"Paint.NET", 11},
        {"Corel Painter 2023", 11}, {"Adobe Photoshop 2024", 18}, {"MediBang", 3},
        {"Storyboard Pro", 2}, {"krita", 7}, {"Maya", 20}, {"Adobe Illustrator", 19},
        {"Mask AI", 19}, {"Finder", 24}, {"访达", 24}, {"优动漫", 11}, {"Quillmere", 3},
        {"Substance Designer", 20}, {"wps", 21}, {"DaVinci Resolve", 23}, {"gedit", 3}, {"", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FrontApplicationClass(QString::fromUtf8(c.name)), c.cls) << c.name;
}

TEST_F(PenStroke, EraserEndReportAnnouncesTheEraserOrOnlyMoves)
{
    CTablet *t = addTablet(0x5201, 0x10, 50800, 30480);
    command(test::kTbF, encodeTabletConfig(wholeTablet(t, 0, 0, 1920, 1080)));
    feed(t, report(0xE1, 25400, 15240, 1000));
    ASSERT_FALSE(sink.mouseEvents().empty());
    EXPECT_EQ(sink.mouseEvents()[0].proximity.pointerType, 3);
    EXPECT_EQ(t->m_EraserState, 1);
    EXPECT_EQ(t->m_Buttons, 0x01); // counts as 0x91: a press
    feed(t, report(0xC0, 0, 0));

    // With the eraser end's function off it is a pen that only moves.
    t->m_EraserMode[0] = 2;
    sink.clear();
    feed(t, report(0xE1, 25400, 15240, 1000));
    EXPECT_EQ(t->m_EraserState, 2);
    EXPECT_EQ(sink.mouseEvents()[0].proximity.pointerType, 1);
}

TEST_F(PenStroke, EraserModeByCommandReentersAsTheEraserAndEndsWithTheStroke)
{
    CTablet *t = addTablet(0x5201, 0x10, 50800, 30480);
    command(test::kTbF, encodeTabletConfig(wholeTablet(t, 0, 0, 1920, 1080)));
    feed(t, report(0xA0, 25400, 15240));
    sink.clear();
    QByteArray on(24, '\0');
    on[8] = 1;
    command(test::kTbFD, on);
    feed(t, report(0xA0, 25400, 15240));
    const auto events = sink.mouseEvents();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].proximity.enterProximity, 0);
    EXPECT_EQ(events[0].proximity.pointerType, 1);
    EXPECT_EQ(events[2].proximity.enterProximity, 1);
    EXPECT_EQ(events[2].proximity.pointerType, 3);
    feed(t, report(0xC0, 0, 0));
    EXPECT_EQ(CEventPort::m_Eraser, 0);
}

TEST_F(PenStroke, DisplayReconfigurationRefreshesTheScreenAndTellsTheAgentOnce)
{
    CTablet *t = addTablet(0x5201, 0x10, 50800, 30480);
    command(test::kTbF, encodeTabletConfig(wholeTablet(t, 0, 0, 1280, 720)));
    center.posted.clear();

    displays.setLayout({platform::TestDisplays::display(1, 0, 0, 1920, 1080),
                        platform::TestDisplays::display(2, 1920, 0, 2560, 1440)});
    EXPECT_EQ(t->m_ScreenArea.width, 4480);
    EXPECT_EQ(t->m_ScreenArea.height, 1440);
    int screenChanges = 0;
    for (const auto &n : center.posted)
        if (n.name == QStringLiteral("OnDevErorezEdeScreenChangeByOket")) {
            ++screenChanges;
            EXPECT_EQ(n.userInfo.value(QStringLiteral("ProductID")).toString(), QStringLiteral("20993"));
        }
    EXPECT_EQ(screenChanges, 1);

    // A device that has left hears of no further change.
    ASSERT_TRUE(CTablet::RemoveDevice(t->m_ServiceID));
    center.posted.clear();
    displays.fireReconfiguration();
    EXPECT_TRUE(center.posted.isEmpty());
}
