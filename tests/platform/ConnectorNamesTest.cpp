// XWayland's outputs named after the monitor on the compositor's connector
// at the same place: the kernel's EDID of that connector, in a sysfs tree of
// the test's own.

#include "platform/ConnectorNames.h"
#include "platform/DisplaysX11.h"

#include "support/CapturedLog.h"
#include "support/MutterStandIn.h"
#include "support/PrivateBus.h"
#include "support/ScopedVariables.h"
#include "support/Spin.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace quill;
using namespace quill::platform;

namespace {

// A sysfs tree: class/drm/<card folder>/edid for each entry (no file where
// the EDID is null, as for a connector nothing was ever plugged into).
class SysfsTree
{
public:
    void add(const QString &folder, const QByteArray &edid, bool file = true)
    {
        const QString path = m_dir.filePath(QStringLiteral("class/drm/") + folder);
        QDir().mkpath(path);
        if (!file)
            return;
        QFile f(path + QStringLiteral("/edid"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(edid);
    }
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

QByteArray monitor(const QByteArray &name)
{
    std::vector<std::pair<uint8_t, QByteArray>> descriptors;
    for (int i = 0; i < name.size(); i += 13)
        descriptors.emplace_back(0xFC, name.mid(i, 13));
    return test::edidBlock(descriptors);
}

DisplayRecord xwaylandOutput(const char *name, QRect bounds)
{
    DisplayRecord d;
    d.outputName = QLatin1String(name);
    d.info.x = bounds.x();
    d.info.y = bounds.y();
    d.info.width = bounds.width();
    d.info.height = bounds.height();
    return d;
}

} // namespace

TEST(ConnectorNames, AConnectorsMonitorNameIsInItsCardsEdid)
{
    SysfsTree sys;
    sys.add(QStringLiteral("card0-DP-1"), monitor("Pen DisplayZiruz"));
    sys.add(QStringLiteral("card0-eDP-1"), monitor("Built-in"));
    sys.add(QStringLiteral("card0-HDMI-A-1"), QByteArray()); // nothing plugged in
    sys.add(QStringLiteral("card1-HDMI-A-2"), monitor("QMD1612"));
    sys.add(QStringLiteral("card0-DP-2"), QByteArray(), false);
    sys.add(QStringLiteral("card0-DP-3"), QByteArray(64, '\x01')); // a damaged block
    sys.add(QStringLiteral("card0"), monitor("not a connector"));
    struct Case
    {
        const char *connector, *name;
    };
    const Case cases[] = {
        {"DP-1", "Pen DisplayZiruz"},
        {"eDP-1", "Built-in"},
        {"P-1", ""},        // the end of another connector's name is none
        {"HDMI-A-1", ""},
        {"HDMI-A-2", "QMD1612"}, // on the second card
        {"DP-2", ""},
        {"DP-3", ""},
        {"", ""},
        {"*", ""},
        {"../card0-DP-1", ""},
        {"DP-9", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(connectorMonitorName(sys.root(), QLatin1String(c.connector)), QLatin1String(c.name)) << c.connector;
}

TEST(ConnectorNames, EachOutputTakesTheConnectorAtItsPlaceWithItsSize)
{
    SysfsTree sys;
    sys.add(QStringLiteral("card0-Meta-0"), monitor("Built-in"));
    sys.add(QStringLiteral("card0-Meta-1"), monitor("Pen DisplayNessa"));
    const QList<CompositorOutput> outputs = {{QStringLiteral("Meta-0"), QRect(0, 0, 800, 1280), 90, {}},
                                             {QStringLiteral("Meta-1"), QRect(800, 0, 1280, 800), 0, {}},
                                             {QStringLiteral("Meta-2"), QRect(2080, 0, 1024, 768), 0, {}}};
    const std::vector<DisplayRecord> displays = {
        xwaylandOutput("XWAYLAND0", QRect(0, 0, 800, 1280)),
        xwaylandOutput("XWAYLAND1", QRect(800, 0, 1280, 800)),
        xwaylandOutput("XWAYLAND2", QRect(2080, 0, 1024, 768)), // no EDID there
        xwaylandOutput("XWAYLAND3", QRect(0, 0, 1280, 800)),    // where none is (yet)
    };
    const QHash<QString, ConnectorName> names = connectorNames(displays, outputs, sys.root());
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names.value(QStringLiteral("XWAYLAND0")).connector, QStringLiteral("Meta-0"));
    EXPECT_EQ(names.value(QStringLiteral("XWAYLAND0")).monitorName, QStringLiteral("Built-in"));
    EXPECT_EQ(names.value(QStringLiteral("XWAYLAND1")).connector, QStringLiteral("Meta-1"));
    EXPECT_EQ(names.value(QStringLiteral("XWAYLAND1")).monitorName, QStringLiteral("Pen DisplayNessa"));
    EXPECT_EQ(names.value(QStringLiteral("XWAYLAND2")).connector, QStringLiteral("Meta-2"));
    EXPECT_TRUE(names.value(QStringLiteral("XWAYLAND2")).monitorName.isEmpty());
    EXPECT_FALSE(names.contains(QStringLiteral("XWAYLAND3")));
}

TEST(ConnectorNames, MirroredOutputsTakeTheConnectorsAtTheirPlaceThePenDisplaysFirst)
{
    // Two monitors showing one picture: XWayland has two outputs at one
    // place with one size; GNOME one output with the other connector as its
    // mirror, KDE two outputs.
    SysfsTree sys;
    sys.add(QStringLiteral("card0-DP-1"), monitor("Office"));
    sys.add(QStringLiteral("card0-HDMI-A-1"), monitor("Pen DisplayZiruz"));
    sys.add(QStringLiteral("card0-DP-2"), monitor("Wall"));
    const QRect place(0, 0, 1920, 1080);
    const CompositorOutput gnomePenSecond{QStringLiteral("DP-1"), place, 0, {QStringLiteral("HDMI-A-1")}};
    const CompositorOutput gnomePenFirst{QStringLiteral("HDMI-A-1"), place, 0, {QStringLiteral("DP-1")}};
    const CompositorOutput kdeOffice{QStringLiteral("DP-1"), place, 0, {}};
    const CompositorOutput kdePen{QStringLiteral("HDMI-A-1"), place, 0, {}};
    const CompositorOutput gnomeThree{QStringLiteral("DP-2"), place, 0, {QStringLiteral("DP-1"), QStringLiteral("HDMI-A-1")}};
    struct Case
    {
        const char *what;
        QList<CompositorOutput> outputs;
        int xwaylandOutputs;
        QStringList connectors; // of XWAYLAND0, XWAYLAND1, ...
    };
    const Case cases[] = {
        {"GNOME, the pen display the mirror", {gnomePenSecond}, 2, {"HDMI-A-1", "DP-1"}},
        {"GNOME, the pen display the first", {gnomePenFirst}, 2, {"HDMI-A-1", "DP-1"}},
        {"KDE, the pen display the second output", {kdeOffice, kdePen}, 2, {"HDMI-A-1", "DP-1"}},
        {"KDE, the pen display the first output", {kdePen, kdeOffice}, 2, {"HDMI-A-1", "DP-1"}},
        {"three monitors, the pen display last", {gnomeThree}, 3, {"HDMI-A-1", "DP-2", "DP-1"}},
        {"more outputs than connectors", {kdeOffice, kdePen}, 3, {"HDMI-A-1", "DP-1", "DP-1"}},
        {"one output of a mirror", {gnomePenSecond}, 1, {"HDMI-A-1"}},
    };
    for (const Case &c : cases) {
        std::vector<DisplayRecord> displays;
        for (int i = 0; i < c.xwaylandOutputs; ++i)
            displays.push_back(xwaylandOutput(qPrintable(QStringLiteral("XWAYLAND%1").arg(i)), place));
        const QHash<QString, ConnectorName> names = connectorNames(displays, c.outputs, sys.root());
        ASSERT_EQ(names.size(), c.xwaylandOutputs) << c.what;
        for (int i = 0; i < c.xwaylandOutputs; ++i) {
            const ConnectorName n = names.value(QStringLiteral("XWAYLAND%1").arg(i));
            EXPECT_EQ(n.connector, c.connectors[i]) << c.what << ": XWAYLAND" << i;
            EXPECT_EQ(n.monitorName, connectorMonitorName(sys.root(), c.connectors[i])) << c.what << ": XWAYLAND" << i;
        }
    }
}

TEST(ConnectorNames, XWaylandsOutputIsNamedOnceACompositorSilentAtStartAnswers)
{
    // GNOME's session with XWayland (here Xvfb, whose output has no EDID, as
    // XWayland's have none) while GNOME Shell is still starting: its display
    // configuration is not on the bus yet when the display service starts.
    quill::test::Xvfb xvfb(1920, 1080);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    SysfsTree sys;
    sys.add(QStringLiteral("card0-eDP-1"), monitor("Pen DisplayZiruz"));
    const test::ScopedVariables session({{"XDG_SESSION_TYPE", "wayland"},
                           {"XDG_CURRENT_DESKTOP", "GNOME"},
                           {"WAYLAND_DISPLAY", "wayland-0"},
                           {"QUILLMERE_SYSFS", sys.root().toLocal8Bit()}});
    test::CapturedLog log;

    std::unique_ptr<Displays> displays = createX11Displays();
    ASSERT_TRUE(displays);
    ASSERT_EQ(displays->layout().size(), 1u);
    const QString own = displays->layout()[0].outputName;
    EXPECT_NE(own, QStringLiteral("eDP-1"));
    // Asked again and again while nobody answers.
    test::spinFor(1500);
    EXPECT_EQ(displays->layout()[0].outputName, own);

    // GNOME comes up (its built-in monitor eDP-1 is where the output is):
    // the output takes its name with no change of the displays.
    test::MutterStandIn mutter(bus);
    ASSERT_TRUE(mutter.isServing());
    ASSERT_TRUE(test::spinUntil([&] { return displays->layout()[0].outputName == QLatin1String("eDP-1"); }, 120000))
        << qPrintable(displays->layout()[0].outputName);
    EXPECT_EQ(displays->productName(displays->layout()[0].info.id), QStringLiteral("Pen DisplayZiruz"));
    // One line says it waits for the compositor; the tries say nothing each.
    EXPECT_EQ(log.matching(QStringLiteral("asked again until it does")).size(), 1) << qPrintable(log.lines().join('\n'));
    EXPECT_LE(log.matching(QStringLiteral("gives no current state")).size(), 1) << qPrintable(log.lines().join('\n'));
}
