// Turning a display under Wayland: which way a session takes, GNOME's
// display configuration against a stand-in of its D-Bus interface on the
// test's private bus, and kscreen-doctor's argument vector.

#include "platform/DisplayRotation.h"
#include "platform/Displays.h"
#include "platform/Processes.h"

#include "support/CapturedLog.h"
#include "support/MutterStandIn.h"
#include "support/PrivateBus.h"
#include "support/Spin.h"

#include <QDBusConnection>
#include <QDBusMessage>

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
    // Builds the record a caller would hand over. Without bounds the place and size are all 0, so
    // that only the names can identify the display.
    static DisplayRecord display(const char *outputName, const char *productName, QRect bounds = QRect())
    {
        DisplayRecord d;
        d.info.id = 2;
        d.info.x = bounds.x();
        d.info.y = bounds.y();
        d.info.width = bounds.width();
        d.info.height = bounds.height();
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
    // A Wayland session also has DISPLAY set, for XWayland, and that alone must not lead to RandR.
    // In the fourth row the session type is empty and WAYLAND_DISPLAY decides; its desktop is a
    // colon-separated list in which GNOME is one entry. Under sway there is no way to turn a
    // display, and a tty without any display has none either.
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
        // Starts out empty, so the session in which the tests run has no say in the result.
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
    // By connector, as XWayland names its outputs; a quarter turn of the
    // picture counter-clockwise is Wayland's 90 (transform 1).
    ASSERT_TRUE(rotateThroughMutter(client, display("DP-1", "XWAYLAND1"), 90));
    // Fatal, because the recorded call is taken by index next.
    ASSERT_EQ(applied().size(), 1);
    const test::MutterDisplayConfigService::Applied a = applied()[0];
    EXPECT_EQ(a.serial, 7u);
    EXPECT_EQ(a.method, 2u);
    // GNOME did not offer to change its layout mode: none is sent.
    EXPECT_TRUE(a.properties.isEmpty());
    ASSERT_EQ(a.logical.size(), 2);
    // The call replaces the whole layout, so the display that is not being turned has to go back
    // too, with its mode, transform and primary mark unchanged.
    EXPECT_EQ(a.logical[0].transform, 0u);
    EXPECT_TRUE(a.logical[0].primary);
    ASSERT_EQ(a.logical[0].monitors.size(), 1);
    EXPECT_EQ(a.logical[0].monitors[0].connector, QStringLiteral("eDP-1"));
    EXPECT_EQ(a.logical[0].monitors[0].modeId, QStringLiteral("1920x1080@60"));
    EXPECT_EQ(a.logical[1].x, 1920);
    EXPECT_EQ(a.logical[1].scale, 1.0);
    EXPECT_EQ(a.logical[1].transform, 1u);
    EXPECT_FALSE(a.logical[1].primary);
    EXPECT_EQ(a.logical[1].monitors[0].modeId, QStringLiteral("2560x1440@60"));

    // By the monitor's name where the layout's output name is none of
    // GNOME's connectors (an older XWayland's own); each quarter turn.
    const struct { int degrees; uint transform; } turns[] = {{180, 2}, {270, 3}, {0, 0}};
    for (const auto &t : turns) {
        // Starts each turn from transform 1. A display that already stands as asked gets no call,
        // so without this the turn to 0 might find nothing to do and last() would show an older
        // call.
        mutter.setTransform(1, 1);
        ASSERT_TRUE(rotateThroughMutter(client, display("XWAYLAND1", "Pen DisplayNessa"), t.degrees)) << t.degrees;
        EXPECT_EQ(applied().last().logical[1].transform, t.transform) << t.degrees;
    }
}

TEST_F(MutterDisplayConfig, TheLayoutModeGoesOnlyWhereGnomeOffersToChangeIt)
{
    for (bool supports : {false, true}) {
        mutter.setSupportsChangingLayoutMode(supports);
        // Puts the display upright again, so that 180 is a real change in the second round as
        // well.
        mutter.setTransform(1, 0);
        ASSERT_TRUE(rotateThroughMutter(client, display("DP-1", ""), 180)) << supports;
        EXPECT_EQ(applied().last().properties.contains(QStringLiteral("layout-mode")), supports);
        EXPECT_EQ(mutter.logicalMonitors()[1].transform, 2u) << supports;
    }
}

TEST_F(MutterDisplayConfig, TheDisplaysBeyondATurnedOneMoveToStayBesideIt)
{
    // The left one (1920x1080) stands up: the pen display moves from x 1920
    // to 1080, and back when it lies down again; GNOME takes nothing else.
    const struct { int degrees; int penDisplayX; } turns[] = {{90, 1080}, {270, 1080}, {180, 1920}, {0, 1920}};
    // The layout is not reset between the rows. From 90 to 270 the left display stays 1080 wide
    // and its neighbour stays put; at 180 it is 1920 wide again and the neighbour moves back.
    for (const auto &t : turns) {
        ASSERT_TRUE(rotateThroughMutter(client, display("eDP-1", ""), t.degrees)) << t.degrees;
        const auto logical = mutter.logicalMonitors();
        EXPECT_EQ(logical[0].x, 0) << t.degrees;
        EXPECT_EQ(logical[1].x, t.penDisplayX) << t.degrees;
        QList<CompositorOutput> outputs;
        ASSERT_TRUE(mutterOutputs(client, &outputs));
        EXPECT_EQ(outputs[0].rotation, t.degrees);
        // Bounds are those of the turned picture: 90 % 180 is not 0, so the width is the upright
        // height, 1080, while 180 and 0 give 1920.
        EXPECT_EQ(outputs[0].bounds.width(), t.degrees % 180 ? 1080 : 1920);
    }
}

TEST_F(MutterDisplayConfig, AnXWaylandOutputIsFoundByItsPlaceAndSize)
{
    // XWayland's "XWAYLAND1" is no connector of GNOME's; its place and size
    // are DP-1's, upright or already turned.
    ASSERT_TRUE(rotateThroughMutter(client, display("XWAYLAND1", "", QRect(1920, 0, 2560, 1440)), 90));
    EXPECT_EQ(applied().last().logical[1].transform, 1u);
    // After the first turn the same output is 1440 wide and 2560 high, so the second request
    // carries the swapped size and must still find DP-1.
    ASSERT_TRUE(rotateThroughMutter(client, display("XWAYLAND1", "", QRect(1920, 0, 1440, 2560)), 180));
    EXPECT_EQ(applied().last().logical[1].transform, 2u);
    test::CapturedLog log;
    // The place is right but 1280x1024 is DP-1's size neither upright nor turned, and a place
    // alone is not enough for a match.
    EXPECT_FALSE(rotateThroughMutter(client, display("XWAYLAND1", "", QRect(1920, 0, 1280, 1024)), 90));
    EXPECT_EQ(log.matching(QStringLiteral("GNOME knows no display")).size(), 1);
}

TEST_F(MutterDisplayConfig, TheStandInRefusesWhatGnomeRefuses)
{
    struct Case {
        const char *what;
        uint serial;
        int penDisplayX;
        QVariantMap properties;
        const char *error;
    };
    // The left display is 1920 wide, so its neighbour has to start at exactly 1920: 1930 leaves a
    // gap of 10 and 1900 overlaps by 20.
    const Case cases[] = {
        {"a gap", 7, 1930, {}, "not adjacent"},
        {"an overlap", 7, 1900, {}, "overlap"},
        {"a layout mode GNOME did not offer", 7, 1920, {{QStringLiteral("layout-mode"), 2u}}, "layout mode"},
        {"an old serial", 6, 1920, {}, "stale"},
        {"a layout as it is", 7, 1920, {}, nullptr},
    };
    for (const Case &c : cases) {
        QList<MutterApplyLogicalMonitor> config = {
            {0, 0, 1.0, 0, true, {{QStringLiteral("eDP-1"), QStringLiteral("1920x1080@60"), {}}}},
            {c.penDisplayX, 0, 1.0, 0, false, {{QStringLiteral("DP-1"), QStringLiteral("2560x1440@60"), {}}}}};
        QDBusMessage apply = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
            QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("ApplyMonitorsConfig"));
        // The u suffix matters: D-Bus arguments are typed, and a signed int would give the call
        // another signature. The list of monitors is a custom type, which QtDBus takes wrapped in
        // a QVariant.
        apply << c.serial << 1u << QVariant::fromValue(config) << c.properties;
        const QDBusMessage reply = client.call(apply);
        // Without an expected error the call must be accepted, and the type of the reply tells
        // that.
        if (c.error)
            EXPECT_TRUE(reply.errorMessage().contains(QLatin1String(c.error))) << c.what << ": " << qPrintable(reply.errorMessage());
        else
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.what << ": " << qPrintable(reply.errorMessage());
    }
}

TEST_F(MutterDisplayConfig, NothingIsAppliedForAnUnknownDisplayAndARefusalIsAFailure)
{
    test::CapturedLog log;
    // Three reasons to stop before any call: a connector and product nobody has, an empty output
    // name with an unknown product, and 45 degrees, which is no quarter turn.
    EXPECT_FALSE(rotateThroughMutter(client, display("HDMI-1", "Other"), 90));
    EXPECT_FALSE(rotateThroughMutter(client, display("", "Pen DisplayZiruz"), 90));
    EXPECT_FALSE(rotateThroughMutter(client, display("DP-1", ""), 45));
    EXPECT_TRUE(applied().isEmpty());

    mutter.setRefuse(true);
    EXPECT_FALSE(rotateThroughMutter(client, display("DP-1", ""), 90));
    EXPECT_EQ(applied().size(), 1);
    // The reason in the refusal must reach the log, once.
    EXPECT_EQ(log.matching(QStringLiteral("not adjacent")).size(), 1);

    // Already turned so: nothing to apply.
    mutter.setRefuse(false);
    mutter.setTransform(1, 1);
    // Success without a call: the count below stays at 1.
    EXPECT_TRUE(rotateThroughMutter(client, display("DP-1", ""), 90));
    EXPECT_EQ(applied().size(), 1);

    // Without GNOME on the bus the call fails, and says so.
    mutter.stopServing();
    EXPECT_FALSE(rotateThroughMutter(client, display("DP-1", ""), 180));
    EXPECT_EQ(applied().size(), 1);
}

TEST(DisplayRotation, TheFixedLayoutTakesWhatGnomeMadeOfATurnNotTheRequest)
{
    // GNOME's Wayland session without XWayland; its display configuration
    // is a stand-in on this test's session bus.
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    const char *const session[][2] = {
        {"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}};
    // The values found before are kept so the loop at the end can put them back. The session's
    // variables are set before the displays are created.
    QList<QPair<QByteArray, QByteArray>> before;
    for (const auto &v : session) {
        before.append({v[0], qgetenv(v[0])});
        qputenv(v[0], v[1]);
    }
    {
        test::MutterStandIn mutter(bus);
        ASSERT_TRUE(mutter.isServing());
        std::vector<DisplayRecord> layout;
        ASSERT_TRUE(parseDisplaySpec(QStringLiteral("1920x1080+0+0,2560x1440+1920+0"), layout));
        StaticDisplays displays(layout);

        // What is no turn, or no display, is not asked for.
        test::CapturedLog log;
        EXPECT_FALSE(displays.rotateDisplay(1, 45));
        // The ids in this layout start at 1 and 7 is beyond them.
        EXPECT_FALSE(displays.rotateDisplay(7, 90));

        // Asked off the main thread, and refused: nothing turns, and the log
        // says why.
        mutter.setRefuse(true);
        // True means only that the turn was asked for. The refusal comes later, so the return
        // value cannot show it.
        EXPECT_TRUE(displays.rotateDisplay(1, 90));
        ASSERT_TRUE(test::spinUntil([&] { return mutter.applied().size() == 1; }, 30000));
        EXPECT_TRUE(test::spinUntil([&] { return !log.matching(QStringLiteral("GNOME did not turn")).isEmpty(); }, 30000));
        EXPECT_EQ(displays.layout()[0].info.rotation, 0);
        EXPECT_EQ(log.matching(QStringLiteral("GNOME did not turn")).size(), 1);
        mutter.setRefuse(false);

        // Taken: the displays are as GNOME has them, the pen display moved
        // to stay beside the turned one.
        ASSERT_TRUE(displays.rotateDisplay(1, 90));
        // The new layout arrives after rotateDisplay has returned, so it is waited for; the values
        // below are read once the rotation shows.
        EXPECT_TRUE(test::spinUntil([&] { return displays.layout()[0].info.rotation == 90; }, 5000));
        EXPECT_EQ(displays.layout()[0].info.width, 1080);
        EXPECT_EQ(displays.layout()[0].outputName, QStringLiteral("eDP-1"));
        EXPECT_EQ(displays.layout()[1].info.x, 1080);

        // GNOME turns it back by itself: the displays follow its word.
        auto upright = mutter.logicalMonitors();
        // Works on a copy of the layout. Transform and place change together: upright, the first
        // display is 1920 wide again, and a neighbour left at 1080 would overlap it.
        upright[0].transform = 0;
        upright[1].x = 1920;
        // No rotateDisplay call precedes this change, so the displays can learn of it only from
        // the bus.
        mutter.changeLayout(upright);
        EXPECT_TRUE(test::spinUntil([&] { return displays.layout()[0].info.rotation == 0; }, 5000));
        EXPECT_EQ(displays.layout()[0].info.width, 1920);
        EXPECT_EQ(displays.layout()[1].info.x, 1920);
    }
    for (const auto &v : before)
        v.second.isEmpty() ? qunsetenv(v.first.constData()) : qputenv(v.first.constData(), v.second);
}

TEST(DisplayRotation, TheDisplaysBeyondATurnedOneMoveByItsChangeOfSize)
{
    // turned is the size the display at index has after its turn, and places lists the corner of
    // each display in the order of rects.
    struct Case {
        const char *layout;
        QList<QRect> rects;
        int index;
        QSize turned;
        QList<QPoint> places;
    };
    // Displays to the right move by the change in width, those below by the change in height. In
    // the row of three the middle one goes from 1280 to 800 wide, a change of -480, so the last
    // moves from 2560 to 2080. For the upper one of two the height grows by 480 and the lower
    // moves from 800 to 1280. Index 3 in a list of one leaves the places as they are.
    const Case cases[] = {
        {"two side by side, the left one stands up", {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}}, 0, {1080, 1920},
         {{0, 0}, {1080, 0}}},
        {"the right one stands up: nothing beyond it", {{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}}, 1, {1440, 2560},
         {{0, 0}, {1920, 0}}},
        {"three in a row, the middle one", {{0, 0, 1280, 800}, {1280, 0, 1280, 800}, {2560, 0, 1280, 800}}, 1,
         {800, 1280}, {{0, 0}, {1280, 0}, {2080, 0}}},
        {"one above the other, the upper one", {{0, 0, 1280, 800}, {0, 800, 1280, 800}}, 0, {800, 1280},
         {{0, 0}, {0, 1280}}},
        {"a turn back lying down", {{0, 0, 800, 1280}, {800, 0, 1280, 800}}, 0, {1280, 800}, {{0, 0}, {1280, 0}}},
        {"no such display", {{0, 0, 1280, 800}}, 3, {800, 1280}, {{0, 0}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(placesAfterTurn(c.rects, c.index, c.turned), c.places) << c.layout;
}

TEST(DisplayRotation, KScreenDoctorsListingIsReadAndAGarbledOneRefused)
{
    // The first size is already that of the turned picture, 800x1280, and must not be swapped
    // again. The second is in pixels with a scale of 2, so 2560x1600 becomes 1280x800, while its
    // position is taken as it stands.
    const QByteArray listing = R"({"outputs": [
        {"name": "Virtual-0", "enabled": true, "connected": true, "pos": {"x": 0, "y": 0},
         "size": {"width": 800, "height": 1280}, "rotation": 2, "scale": 1},
        {"name": "Virtual-1", "enabled": true, "connected": true, "pos": {"x": 800, "y": 0},
         "size": {"width": 2560, "height": 1600}, "rotation": 1, "scale": 2},
        {"name": "HDMI-A-1", "enabled": false, "connected": true, "pos": {"x": 0, "y": 0},
         "size": {"width": 1920, "height": 1080}, "rotation": 1, "scale": 1}]})";
    QList<CompositorOutput> outputs;
    ASSERT_TRUE(parseKScreenDoctorJson(listing, &outputs));
    ASSERT_EQ(outputs.size(), 2); // the switched-off one is none
    EXPECT_EQ(outputs[0].name, QStringLiteral("Virtual-0"));
    EXPECT_EQ(outputs[0].bounds, QRect(0, 0, 800, 1280));
    // The tool's own numbers are not degrees: its 2 is read as 90 and its 1 as 0.
    EXPECT_EQ(outputs[0].rotation, 90);
    EXPECT_EQ(outputs[1].bounds, QRect(800, 0, 1280, 800)); // in the desktop's points
    EXPECT_EQ(outputs[1].rotation, 0);

    test::CapturedLog log;
    // Plain text, an outputs value that is no list, JSON whose top level is an array, and empty
    // input: each is refused with one line, which makes the four counted below.
    for (const QByteArray &garbled : {QByteArray("Output: 1 Virtual-0 enabled"), QByteArray("{\"outputs\": 3}"),
                                      QByteArray("[]"), QByteArray()}) {
        EXPECT_FALSE(parseKScreenDoctorJson(garbled, &outputs)) << garbled.constData();
    }
    EXPECT_EQ(log.matching(QStringLiteral("kscreen-doctor gave no list")).size(), 4);
}

TEST(KScreenDoctor, TheOutputIsFoundInItsListingAndTurnedWithTheOthersBesideIt)
{
    TestProcesses procs;
    setProcesses(&procs);
    // The recorder hands this text back as the tool's output, so the listing run reads it as if
    // kscreen-doctor had printed it.
    procs.output = R"({"outputs": [
        {"name": "eDP-1", "enabled": true, "pos": {"x": 0, "y": 0}, "size": {"width": 1920, "height": 1080}, "rotation": 1},
        {"name": "HDMI-A-1", "enabled": true, "pos": {"x": 1920, "y": 0}, "size": {"width": 2560, "height": 1440}, "rotation": 1}]})";
    const QStringList platform = {QStringLiteral("-platform"), QStringLiteral("wayland")};
    DisplayRecord d;
    d.outputName = QStringLiteral("HDMI-A-1");
    const struct { int degrees; const char *word; } turns[] = {{0, "none"}, {90, "left"}, {180, "inverted"}, {270, "right"}};
    for (const auto &t : turns) {
        procs.starts.clear();
        EXPECT_TRUE(rotateThroughKScreenDoctor(d, t.degrees)) << t.degrees;
        // A turn takes two runs: the first asks for the listing with -j, the second changes the
        // display. This holds for 0 degrees too, although the listing already has the display
        // upright.
        ASSERT_EQ(procs.starts.size(), 2);
        EXPECT_EQ(procs.starts[0].arguments, platform + QStringList{QStringLiteral("-j")});
        EXPECT_EQ(procs.starts[1].program, QStringLiteral("kscreen-doctor"));
        // The turned output is the rightmost, so no other has to move and the rotation is the only
        // change asked for.
        EXPECT_EQ(procs.starts[1].arguments,
                  platform + QStringList{QStringLiteral("output.HDMI-A-1.rotation.") + QLatin1String(t.word)});
        // The run has to be waited for, as its exit status decides whether the turn counts as
        // done.
        EXPECT_TRUE(procs.starts[1].waited);
    }

    // XWayland's name is none of KDE's: the output at its place with its size
    // is; the one beyond it moves by its change of width.
    d.outputName = QStringLiteral("XWAYLAND0");
    // With the place left as it is and a size of 1920x1080, the record fits eDP-1.
    d.info.width = 1920;
    d.info.height = 1080;
    procs.starts.clear();
    EXPECT_TRUE(rotateThroughKScreenDoctor(d, 90));
    ASSERT_EQ(procs.starts.size(), 2);
    // Both changes go in one command. eDP-1 becomes 1080 wide instead of 1920, so HDMI-A-1 moves
    // left by 840, from 1920 to 1080.
    const QStringList turnAndMove = {QStringLiteral("output.eDP-1.rotation.left"),
                                     QStringLiteral("output.HDMI-A-1.position.1080,0")};
    EXPECT_EQ(procs.starts[1].arguments, platform + turnAndMove);

    // A turn that is none, a display KDE does not have, a listing that is
    // none, an output name that would read as more than one word never turn
    // anything; a failing tool is a failure.
    test::CapturedLog log;
    procs.starts.clear();
    EXPECT_FALSE(rotateThroughKScreenDoctor(d, 45));
    d.outputName = QStringLiteral("DP-2");
    // Changing the name alone would not do: the old size would still match eDP-1.
    d.info.width = 1024;
    EXPECT_FALSE(rotateThroughKScreenDoctor(d, 90));
    // Kept so that the last check can run with a listing that is known to work.
    const QByteArray good = procs.output;
    procs.output = "kscreen.doctor: Invalid config.";
    EXPECT_FALSE(rotateThroughKScreenDoctor(d, 90));
    d.info.height = 768;
    // The record is now 1024x768 and fits this output by place and size, so the search succeeds
    // and the name itself is judged. With its space and dots it would not stay one name inside
    // output.<name>.rotation.<word>.
    procs.output = R"({"outputs": [{"name": "Pen Display.rotation.left", "enabled": true, "pos": {"x": 0, "y": 0},
        "size": {"width": 1024, "height": 768}, "rotation": 1}]})";
    EXPECT_FALSE(rotateThroughKScreenDoctor(d, 90));
    // Listing runs may have been recorded; what must not appear is a command that turns something.
    for (const auto &s : procs.starts)
        EXPECT_FALSE(s.arguments.join(QLatin1Char(' ')).contains(QLatin1String("rotation"))) << qPrintable(s.arguments.join(QLatin1Char(' ')));
    EXPECT_EQ(log.matching(QStringLiteral("KDE knows no display")).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("no output name kscreen-doctor takes")).size(), 1);
    procs.output = good;
    procs.exitStatus = 1;
    // The listing is good again and the name is in it, so the exit status of 1 is what makes this
    // call fail.
    d.outputName = QStringLiteral("eDP-1");
    EXPECT_FALSE(rotateThroughKScreenDoctor(d, 90));
    // Unregisters the local recorder before it goes out of scope.
    setProcesses(nullptr);
}
