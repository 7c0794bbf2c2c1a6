#pragma once
// A pen display of type 0x30 on the in-process driver: its device object
// with a settings record and its own unit attached, and what the page sent
// to it read back as picture commands, notifications and driver records.

#include "agent/devicelink/TabletFixture.h"

#include "common/Bytes.h"
#include "common/TabletConfig.h"
#include "support/ProcessStateGuard.h"

namespace quill::test {

// The six bytes of a picture command.
inline QByteArray cmd(int a, int b, int c, int d, int e, int f)
{
    QByteArray out;
    for (int v : {a, b, c, d, e, f})
        out.append(char(uint8_t(v)));
    return out;
}

class PenDisplayTest : public TabletTest
{
protected:
    void SetUp() override
    {
        TabletTest::SetUp();
        putText(tablet->m_DeviceInfo.MacAddr, sizeof tablet->m_DeviceInfo.MacAddr, kKey);
        tablet->m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
        putText(record().MacAddr, sizeof record().MacAddr, kKey);
        putText(record().DisplayName, sizeof record().DisplayName, "Pen Display 24");
        putText(record().Name, sizeof record().Name, "Pen Display Ziruz");
        tablet->m_DeviceAttributes.Width = 800;
        tablet->m_DeviceAttributes.Height = 500;
        tablet->m_DeviceAttributes.TabletType = 0x30;
        own.DevType = 0x30;
        putText(own.MacAddr, sizeof own.MacAddr, kKey);
        for (int i = 0; i < 6; ++i)
            own.mac[i] = uint8_t(0x11 * (i + 1));
        tablet->m_DeviceList.append(&own);
    }

    void TearDown() override
    {
        // The unit is the test's own, not the object's to free.
        if (tablet)
            tablet->m_DeviceList.clear();
        TabletTest::TearDown();
    }

    tagTablet_XMLData &record() { return *tablet->m_pDevicesXMLData->pTabletData; }

    // The screen tables, the device slots and the displays a test sets go
    // back when it ends.
    ProcessStateGuard processState;

    // The picture commands sent, as their six bytes.
    QList<QByteArray> pictureReports()
    {
        QList<QByteArray> out;
        for (const SentReport &r : sentReports(driver))
            if (r.code == QLatin1String("tbFp"))
                out << r.report.mid(2, 6);
        return out;
    }

    QList<platform::Notification> posted(const char *name)
    {
        QList<platform::Notification> out;
        for (const platform::Notification &n : driver.center.posted)
            if (n.name == QLatin1String(name))
                out << n;
        return out;
    }

    // "flag:state" of each mouse command sent to the driver.
    QStringList mouseCommands()
    {
        QStringList out;
        for (const platform::Notification &n : posted("OnPostMouseDataToDriver"))
            out << n.userInfo.value(QStringLiteral("MouseFlag")).toString() + QLatin1Char(':')
                    + n.userInfo.value(QStringLiteral("MouseState")).toString();
        return out;
    }

    tagTabletConfig lastConfig(const char *code)
    {
        const QList<Command> sent = driver.commandsOf(code);
        return sent.isEmpty() ? tagTabletConfig() : decodeTabletConfig(sent.last().input);
    }

    tagDeviceInfo own;
};

} // namespace quill::test
