// XWayland's outputs named after the monitor on the compositor's connector
// at the same place: the kernel's EDID of that connector, in a sysfs tree of
// the test's own.

#include "platform/ConnectorNames.h"

#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    const QList<CompositorOutput> outputs = {{QStringLiteral("Meta-0"), QRect(0, 0, 800, 1280), 90},
                                             {QStringLiteral("Meta-1"), QRect(800, 0, 1280, 800), 0},
                                             {QStringLiteral("Meta-2"), QRect(2080, 0, 1024, 768), 0}};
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
