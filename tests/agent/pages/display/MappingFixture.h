/*
 * Puts a test tablet and a screen layout in place, then lets a test change either one and look at
 * the result. A test stores a mapping, clears what has been sent so far, acts, and reads the
 * outcome from the tablet's own record or from the commands and notifications the driver kept. The
 * helpers reach the record and the screens through pointers, so they work only between SetUp and
 * TearDown.
 */
#pragma once
// A pen tablet on test displays for the mapping page and its editors: the
// in-process driver records every command, the local notification centre
// every mouse command, and the settings folder is the test's own.

#include "agent/devicelink/TabletFixture.h"

#include "agent/pages/display/ScreenTables.h"
#include "platform/TestDisplays.h"

#include <QVariantMap>

namespace quill::test {

class MappingTest : public TabletTest
{
protected:
    void SetUp() override
    {
        // Runs first, because the lines below already use the tablet; config() also needs the
        // pTabletData made next, as it follows that pointer without a null check.
        TabletTest::SetUp();
        tablet->m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
        unit.DevType = 0x10;
        tablet->m_DeviceList << &unit;
        putText(tablet->m_DeviceInfo.MacAddr, sizeof tablet->m_DeviceInfo.MacAddr, kKey);
        putText(tablet->m_DeviceAttributes.ConfigName, sizeof tablet->m_DeviceAttributes.ConfigName, "PenTablet");
        tablet->m_DeviceAttributes.TabletType = 0x10;
        tablet->m_DeviceAttributes.LDPI = 5080;
        setTabletSize(100, 60);
        useScreens({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)});
    }
    void TearDown() override
    {
        // The platform holds a bare pointer to displays and the device list one to unit, both
        // members of this fixture, so both are dropped before the fixture goes.
        platform::setDisplays(nullptr);
        if (tablet)
            tablet->m_DeviceList.clear();
        TabletTest::TearDown();
    }

    void setTabletSize(int w, int h)
    {
        tablet->m_DeviceAttributes.Width = int16_t(w);
        tablet->m_DeviceAttributes.Height = int16_t(h);
    }
    void useScreens(const QList<QRect> &screens)
    {
        std::vector<platform::DisplayRecord> layout;
        // Display ids count from 1 in list order.
        uint32_t id = 1;
        for (const QRect &r : screens)
            layout.push_back(platform::TestDisplays::display(id++, r.x(), r.y(), r.width(), r.height()));
        displays = std::make_unique<platform::TestDisplays>(layout);
        platform::setDisplays(displays.get());
        EnumerateScreens(true, nullptr);
    }
    tagTabletConfig &config() { return tablet->m_pDevicesXMLData->pTabletData->TabletConfig; }
    void setMapping(int kind, QRect area)
    {
        config().ScreenId = int16_t(kind);
        config().SX = int16_t(area.x());
        config().SY = int16_t(area.y());
        config().SW = int16_t(area.width());
        config().SH = int16_t(area.height());
    }
    QRect mapping() { return QRect(config().SX, config().SY, config().SW, config().SH); }
    QRectF workArea() { return QRectF(config().TX, config().TY, config().TW, config().TH); }

    // The driver's mouse commands, as (flag, state) pairs, in order.
    QList<QPair<int, int>> mouseCommands() const
    {
        QList<QPair<int, int>> out;
        for (const platform::Notification &n : driver.center.posted) {
            // Other notifications are passed over; a missing key reads as 0.
            if (n.name == QLatin1String("OnPostMouseDataToDriver"))
                out << qMakePair(n.userInfo.value(QStringLiteral("MouseFlag")).toInt(),
                                 n.userInfo.value(QStringLiteral("MouseState")).toInt());
        }
        return out;
    }
    void clearSent()
    {
        driver.clear();
        driver.center.posted.clear();
    }
    // The mapping record the last command of `code` carried.
    tagTabletConfig lastRecord(const char *code) const
    {
        const QList<Command> sent = driver.commandsOf(code);
        // An ASSERT cannot be used in a function that returns a value, so an empty list records a
        // failure and returns a default record instead of calling last().
        EXPECT_FALSE(sent.isEmpty()) << code;
        if (sent.isEmpty())
            return tagTabletConfig();
        return decodeTabletConfig(sent.last().input);
    }

    tagDeviceInfo unit;
    std::unique_ptr<platform::TestDisplays> displays;
};

} // namespace quill::test
