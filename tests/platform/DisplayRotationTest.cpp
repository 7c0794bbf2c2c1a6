// Turning a display under Wayland: which way a session takes, GNOME's
// display configuration against a stand-in of its D-Bus interface on the
// test's private bus, and kscreen-doctor's argument vector.

#include "platform/DisplayRotation.h"
#include "platform/Processes.h"

#include "support/CapturedLog.h"
#include "support/MutterStandIn.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::platform;

namespace {

class MutterDisplayConfig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(mutter.isServing());
    }
    static DisplayRecord display(const char *outputName, const char *productName)
    {
        DisplayRecord d;
        d.info.id = 2;
        d.outputName = QLatin1String(outputName);
        d.productName = QLatin1String(productName);
        return d;
    }
    QList<test::MutterDisplayConfigService::Applied> applied() const { return mutter.applied(); }

    test::PrivateBus bus;
    test::MutterStandIn mutter{bus};
    QDBusConnection client = bus.connect();
};

} // namespace

TEST(DisplayRotation, TheWayFollowsTheSessionAndTheDesktop)
{
    struct Case {
        const char *sessionType, *waylandDisplay, *desktop, *display;
        RotationWay way;
    };
    const Case cases[] = {
        {"x11", "", "GNOME", ":0", RotationWay::RandR},
        {"", "", "KDE", ":1", RotationWay::RandR},
        {"wayland", "", "GNOME", ":0", RotationWay::MutterDisplayConfig},
        {"", "wayland-0", "ubuntu:GNOME", ":0", RotationWay::MutterDisplayConfig},
        {"wayland", "wayland-0", "KDE", ":1", RotationWay::KScreenDoctor},
        {"wayland", "wayland-0", "sway", ":0", RotationWay::None},
        {"tty", "", "", "", RotationWay::None},
    };
    for (const Case &c : cases) {
        QProcessEnvironment e;
        e.insert(QStringLiteral("XDG_SESSION_TYPE"), QLatin1String(c.sessionType));
        e.insert(QStringLiteral("WAYLAND_DISPLAY"), QLatin1String(c.waylandDisplay));
        e.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QLatin1String(c.desktop));
        e.insert(QStringLiteral("DISPLAY"), QLatin1String(c.display));
        EXPECT_EQ(rotationWayFor(e), c.way) << c.sessionType << " " << c.waylandDisplay << " " << c.desktop;
    }
}

TEST_F(MutterDisplayConfig, TheWholeLayoutGoesBackWithTheDisplaysNewTransform)
{
    // By connector, as XWayland names its outputs; a quarter turn clockwise
    // is Wayland's 270 (transform 3).
    ASSERT_TRUE(rotateThroughMutter(client, display("DP-1", "XWAYLAND1"), 90));
    ASSERT_EQ(applied().size(), 1);
    const test::MutterDisplayConfigService::Applied a = applied()[0];
    EXPECT_EQ(a.serial, 7u);
    EXPECT_EQ(a.method, 2u);
    EXPECT_EQ(a.properties.value(QStringLiteral("layout-mode")).toUInt(), 1u);
    ASSERT_EQ(a.logical.size(), 2);
    EXPECT_EQ(a.logical[0].transform, 0u);
    EXPECT_TRUE(a.logical[0].primary);
    ASSERT_EQ(a.logical[0].monitors.size(), 1);
    EXPECT_EQ(a.logical[0].monitors[0].connector, QStringLiteral("eDP-1"));
    EXPECT_EQ(a.logical[0].monitors[0].modeId, QStringLiteral("1920x1080@60"));
    EXPECT_EQ(a.logical[1].x, 1920);
    EXPECT_EQ(a.logical[1].scale, 1.0);
    EXPECT_EQ(a.logical[1].transform, 3u);
    EXPECT_FALSE(a.logical[1].primary);
    EXPECT_EQ(a.logical[1].monitors[0].modeId, QStringLiteral("2560x1440@60"));

    // By the monitor's name where the layout's output name is none of
    // GNOME's connectors (an older XWayland's own); each quarter turn.
    const struct { int degrees; uint transform; } turns[] = {{180, 2}, {270, 1}, {0, 0}};
    for (const auto &t : turns) {
        mutter.setTransform(1, 3);
        ASSERT_TRUE(rotateThroughMutter(client, display("XWAYLAND1", "Pen DisplayNessa"), t.degrees)) << t.degrees;
        EXPECT_EQ(applied().last().logical[1].transform, t.transform) << t.degrees;
    }
}

TEST_F(MutterDisplayConfig, NothingIsAppliedForAnUnknownDisplayAndARefusalIsAFailure)
{
    test::CapturedLog log;
    EXPECT_FALSE(rotateThroughMutter(client, display("HDMI-1", "Other"), 90));
    EXPECT_FALSE(rotateThroughMutter(client, display("", "Pen DisplayZiruz"), 90));
    EXPECT_FALSE(rotateThroughMutter(client, display("DP-1", ""), 45));
    EXPECT_TRUE(applied().isEmpty());

    mutter.setRefuse(true);
    EXPECT_FALSE(rotateThroughMutter(client, display("DP-1", ""), 90));
    EXPECT_EQ(applied().size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("not adjacent")).size(), 1);

    // Already turned so: nothing to apply.
    mutter.setRefuse(false);
    mutter.setTransform(1, 3);
    EXPECT_TRUE(rotateThroughMutter(client, display("DP-1", ""), 90));
    EXPECT_EQ(applied().size(), 1);

    // Without GNOME on the bus the call fails, and says so.
    mutter.stopServing();
    EXPECT_FALSE(rotateThroughMutter(client, display("DP-1", ""), 180));
    EXPECT_EQ(applied().size(), 1);
}

TEST(KScreenDoctor, OneArgumentNamesTheOutputAndTheTurn)
{
    TestProcesses procs;
    setProcesses(&procs);
    DisplayRecord d;
    d.outputName = QStringLiteral("HDMI-A-1");
    const struct { int degrees; const char *word; } turns[] = {{0, "normal"}, {90, "right"}, {180, "inverted"}, {270, "left"}};
    for (const auto &t : turns) {
        EXPECT_TRUE(rotateThroughKScreenDoctor(d, t.degrees)) << t.degrees;
        ASSERT_FALSE(procs.starts.isEmpty());
        EXPECT_EQ(procs.starts.last().program, QStringLiteral("kscreen-doctor"));
        EXPECT_EQ(procs.starts.last().arguments,
                  QStringList{QStringLiteral("output.HDMI-A-1.rotation.") + QLatin1String(t.word)});
        EXPECT_TRUE(procs.starts.last().waited);
    }
    const int started = procs.starts.size();
    // A name that would read as more than one word, or a turn that is none,
    // never reaches the tool; a failing tool is a failure.
    d.outputName.clear();
    d.productName = QStringLiteral("Pen Display.rotation.left; rm");
    EXPECT_FALSE(rotateThroughKScreenDoctor(d, 90));
    d.outputName = QStringLiteral("DP-2");
    EXPECT_FALSE(rotateThroughKScreenDoctor(d, 45));
    EXPECT_EQ(procs.starts.size(), started);
    procs.exitStatus = 1;
    EXPECT_FALSE(rotateThroughKScreenDoctor(d, 90));
    setProcesses(nullptr);
}

