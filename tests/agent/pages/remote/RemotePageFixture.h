#pragma once
// A remote page on a remote loaded from the factory settings, reached
// through a device object in slot 0 that talks to the in-process driver:
// what the page sends is read back from the driver's commands, what it
// saves from config.xml.

#include "agent/devicelink/TabletFixture.h"
#include "agent/functions/ActionFixture.h"

#include "agent/pages/remote/RemoteWidget.h"
#include "agent/store/GlobalData.h"
#include "common/Bytes.h"
#include "support/ProcessStateGuard.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>

namespace quill::test {

class RemotePageTest : public TabletTest
{
protected:
    static constexpr const char *kRemoteKey = "M112233445566";
    static constexpr uint8_t kRemoteMac[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const QString kPhotoshop = QStringLiteral("/Applications/Adobe Photoshop 2024.app");
    const QString kKrita = QStringLiteral("/Applications/Krita.app");

    tagRemote_XMLData *remote = nullptr;
    std::unique_ptr<RemoteWidget> page;
    // Last, so the process-wide state goes back before the members it names go.
    ProcessStateGuard processState;

    void SetUp() override
    {
        TabletTest::SetUp();
        for (const QString &file : QDir(sourcePath(QStringLiteral("resources/apps"))).entryList(QDir::Files))
            QFile::copy(sourcePath(QStringLiteral("resources/apps/")) + file, folder + QStringLiteral("/apps/") + file);
        CGlobalData::PreDefaultAppMap.clear();
        ASSERT_TRUE(store->LoadDefaultAppConfig());
        CGlobalData::g_Applist = QStringList({kPhotoshop, kKrita});
        useLanguageFile(sourcePath(QStringLiteral("resources/language/English.ini")));
        tablet->m_pDevicesXMLData = std::make_unique<tagDevicesXMLData>();
        tagDeviceInfo info = deviceInfo(kRemoteKey, 0x20);
        std::memcpy(info.mac, kRemoteMac, 6);
        ASSERT_TRUE(store->LoadConfig(tablet->m_pDevicesXMLData.get(), info));
        ASSERT_EQ(tablet->m_pDevicesXMLData->RemoteDataList.size(), 1);
        remote = tablet->m_pDevicesXMLData->RemoteDataList.first().get();
        std::memcpy(remote->mac, kRemoteMac, 6);
        CGlobalData::TabletArray[0] = tablet.get();
        page = std::make_unique<RemoteWidget>(remote);
        page->SetCurrentDeviceNum(0);
        driver.clear();
    }

    void TearDown() override
    {
        page.reset();
        CGlobalData::TabletArray[0] = nullptr;
        TabletTest::TearDown();
    }

    // The reports the remote was sent since the last clear, described.
    QStringList sent() const
    {
        QList<QByteArray> reports;
        for (const SentReport &r : sentReports(driver))
            reports << r.report;
        return describeRemoteReports(reports);
    }

    QList<QByteArray> sentBytes() const
    {
        QList<QByteArray> reports;
        for (const SentReport &r : sentReports(driver))
            reports << r.report;
        return reports;
    }

    tagRemoteAppConfigNode &common() { return remote->CommonAppConfig; }

    // A widget of the page's form by its object name.
    template <typename T = QWidget>
    T *child(const char *name) const
    {
        T *found = page->findChild<T *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    template <size_t N>
    static void copyText(char (&field)[N], const char *text)
    {
        putText(field, N, text);
    }

    static void setKey(tagKeyNode &key, int16_t group, int16_t id, const char *data)
    {
        key.id = group;
        key.Actid = id;
        putText(key.data, sizeof key.data, data);
    }
};

} // namespace quill::test
