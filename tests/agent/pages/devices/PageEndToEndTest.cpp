// The tablet-key page of a tablet that the real driver found, on a private
// session bus with a simulated device: a colour picked on the page reaches
// the device as one report and stays in config.xml.

#include "agent/devicelink/RealDriverFixture.h"
#include "agent/devicelink/TabletFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DevicePause.h"
#include "agent/devicelink/TabletLight.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "support/Spin.h"
#include <QRadioButton>

#include <QDomDocument>

namespace quill {
namespace {

using namespace quill::test;

struct QuietWindow : devicelink::DeviceLinkReceiver, devicelink::Sleeper
{
};

// The real driver with one simulated tablet, and the factory settings in
// the test's home.
class PageEndToEnd : public RealDriverTest
{
protected:
    QuietWindow quiet;
    devicelink::DeviceLinkReceiver &window() override { return quiet; }
    QString folder, configPath, templatePath;
    std::unique_ptr<XMLHelp> store;
    QList<QByteArray> received;

    void SetUp() override
    {
        RealDriverTest::SetUp();
        folder = env.home() + QStringLiteral("/.Quillmere");
        QDir().mkpath(folder + QStringLiteral("/apps"));
        configPath = folder + QStringLiteral("/config.xml");
        templatePath = folder + QStringLiteral("/Template.xml");
        QFile::copy(sourcePath(QStringLiteral("resources/config.xml")), configPath);
        QFile::copy(sourcePath(QStringLiteral("resources/Template.xml")), templatePath);
        QFile::setPermissions(configPath, QFile::ReadOwner | QFile::WriteOwner);
        store = std::make_unique<XMLHelp>(configPath, templatePath, folder + QStringLiteral("/apps/"));
        CGlobalData::g_pxmlHelp = store.get();
        devicelink::setSleeper(&quiet);
        devicelink::MacDriverHandleClass().InitKeyEvent();
    }
    void TearDown() override
    {
        RealDriverTest::TearDown();
        devicelink::setSleeper(nullptr);
        CGlobalData::g_pxmlHelp = nullptr;
        for (CTablet *&slot : CGlobalData::TabletArray) {
            delete slot;
            slot = nullptr;
        }
    }
    int coloursReceived() const
    {
        int n = 0;
        for (const QByteArray &r : received)
            n += r.startsWith(hex("02 B4 01 01"));
        return n;
    }
};

TEST_F(PageEndToEnd, APickedColourReachesTheTabletOnceAndIsStored)
{
    platform::VirtualHidDevice *simulated = plug("5201");
    QObject::connect(simulated, &platform::VirtualHidDevice::outputReport, [this](const QByteArray &r) { received << r; });
    startDriver();
    CTablet *device = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (CTablet *t : CGlobalData::TabletArray)
            if (t && t->GetTabletXMLData())
                device = t;
        return device != nullptr;
    }, 20000));

    PentabletWidget page(device, short(device->DeviceTypeCode()));
    page.OnSelectAppItem(QString(), 1, false);
    tagAppTabletConfigNode &common = device->GetTabletXMLData()->CommonAppConfig;
    const int level = tabletLedLevel(common.ColorBright);
    const int colour = common.ColorId == 4 ? 5 : 4;
    // The driver's channel switch is the last of the reports a tablet is
    // sent as it arrives: a colour counted from then on is the page's.
    ASSERT_TRUE(spinUntil([&] { return isHeard(simulated); }, 60000));
    received.clear();
    page.findChild<QRadioButton *>(QStringLiteral("PenDisplayCLRB%1").arg(colour + 1))->click();
    ASSERT_TRUE(spinUntil([&] { return coloursReceived() >= 1; }, 10000));
    spinFor(300);
    EXPECT_EQ(coloursReceived(), 1);
    QByteArray expected = report32("02 B4 01 01 00 00");
    const tagRingColour c = tabletLedColour(colour, level);
    expected[6] = char(c.r);
    expected[7] = char(c.g);
    expected[8] = char(c.b);
    for (const QByteArray &r : received) {
        if (!r.startsWith(hex("02 B4 01 01")))
            continue;
        EXPECT_EQ(r.left(32), expected);
    }
    // config.xml holds the colour: a fresh store reads it back.
    XMLHelp fresh(configPath, templatePath, folder + QStringLiteral("/apps/"));
    CGlobalData::g_pxmlHelp = &fresh;
    CTablet again;
    again.m_DeviceAttributes = device->m_DeviceAttributes;
    ASSERT_TRUE(again.AddDevice(*device->m_DeviceList.first()));
    EXPECT_EQ(again.GetTabletXMLData()->CommonAppConfig.ColorId, colour);
    CGlobalData::g_pxmlHelp = store.get();
}

} // namespace
} // namespace quill
