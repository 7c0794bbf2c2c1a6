// RESET REMOTE on the page of a simulated remote that the real driver
// serves: the remote receives the reset's reports in order, and config.xml
// holds the reset profile.

#include "RemotePageRoadFixture.h"

#include "tests/agent/functions/pickers/AssignmentFixture.h"

#include <QPushButton>

using namespace quill;
using quill::test::RemotePageRoad;
using quill::test::spinUntil;
using quill::test::whenModalOpens;

TEST_F(RemotePageRoad, ResetRemoteReachesTheRemoteAndTheSettingsFile)
{
    startPage();
    ASSERT_TRUE(page);
    tagRemoteAppConfigNode &common = record->CommonAppConfig;
    record->defaultgroup = 0;
    for (int s = 0; s < kRemoteSetCount; ++s)
        common.Sets[s].enable = true;
    putText(common.Sets[3].name, sizeof common.Sets[3].name, "Inks");
    remotestate::SetKeySet(common, 3);

    page->show();
    const int from = remoteReceived.size();
    whenModalOpens([](QWidget *window) {
        window->findChild<QPushButton *>(QStringLiteral("ApplyAPP_ok"))->click();
    });
    page->findChild<QPushButton *>(QStringLiteral("RemoteRestoreBtn"))->click();

    // Sleep never, orientation 0°, brightness Bright, then the live set's
    // colour, application name, set name and eight labels.
    ASSERT_TRUE(spinUntil([&] { return screen(from + 3).size() >= 11; }, 10000)) << screen(from).join(" / ").toStdString();
    QStringList heads;
    for (const QByteArray &r : remoteReceived.mid(from, 3))
        heads << QString::fromLatin1(r.left(5).toHex(' ')).toUpper();
    EXPECT_TRUE(heads.value(0).startsWith(QStringLiteral("02 B4 08 01 00"))) << heads.join(" / ").toStdString();
    EXPECT_TRUE(heads.value(1).startsWith(QStringLiteral("02 B1 01"))) << heads.join(" / ").toStdString();
    EXPECT_TRUE(heads.value(2).startsWith(QStringLiteral("02 B1 0A 01 03"))) << heads.join(" / ").toStdString();
    const QStringList sent = screen(from + 3);
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("colour "))) << sent[0].toStdString();
    EXPECT_EQ(sent[1], QStringLiteral("text 5 1 'OTHER'"));
    EXPECT_EQ(sent[2], QStringLiteral("text 6 1 '-Set A'"));
    for (int k = 1; k <= 8; ++k)
        EXPECT_TRUE(sent.value(2 + k).startsWith(QStringLiteral("text 0 %1 ").arg(k))) << sent.value(2 + k).toStdString();

    // A store loaded afresh from config.xml has the reset profile.
    tagDevicesXMLData fresh;
    tagDeviceInfo info;
    info.DevType = record->DevType;
    std::memcpy(info.MacAddr, record->MacAddr, sizeof info.MacAddr);
    std::memcpy(info.mac, record->mac, sizeof info.mac);
    ASSERT_TRUE(store->LoadConfig(&fresh, info));
    ASSERT_FALSE(fresh.RemoteDataList.isEmpty());
    const tagRemoteAppConfigNode &stored = fresh.RemoteDataList.first()->CommonAppConfig;
    for (int s = 0; s < kRemoteSetCount; ++s) {
        EXPECT_EQ(stored.Sets[s].enable, s == 0) << s;
        EXPECT_EQ(stored.Sets[s].name[0], 0) << s;
        for (int k = 0; k < 8; ++k)
            EXPECT_STREQ(stored.Sets[s].Keys[k].data, record->DefaultKeys[k].data) << s << " " << k;
    }
    EXPECT_EQ(stored.CurSet, 0);
}
