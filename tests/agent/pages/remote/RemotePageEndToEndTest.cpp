// The remote page on a simulated remote through the real driver: what the
// page assigns reaches the remote's screen, and the remote's key then plays
// it through the agent's packet worker and executor into the event log.

#include "agent/devicelink/DataAction.h"
#include "agent/devicelink/RealDriverFixture.h"
#include "agent/functions/ActionFixture.h"
#include "agent/pages/remote/RemoteWidget.h"
#include "platform/SystemEventSink.h"
#include "platform/Workspace.h"
#include "support/Spin.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::devicelink;
using quill::test::hex;
using quill::test::spinUntil;

namespace {

struct Window : DeviceLinkReceiver
{
};

class RemotePageRoad : public test::RealDriverTest
{
protected:
    Window received;
    platform::TestWorkspace workspace;
    std::unique_ptr<XMLHelp> store;
    PacketWorker worker;
    QString agentLogPath;
    std::unique_ptr<platform::SystemEventSink> agentSink;

    DeviceLinkReceiver &window() override { return received; }

    void SetUp() override
    {
        const QString folder = env.home() + QStringLiteral("/.Quillmere");
        QDir().mkpath(folder + QStringLiteral("/apps"));
        for (const char *name : {"config.xml", "Template.xml"})
            QFile::copy(test::sourcePath(QStringLiteral("resources/") + QLatin1String(name)),
                        folder + QLatin1Char('/') + QLatin1String(name));
        QFile::setPermissions(folder + QStringLiteral("/config.xml"), QFile::ReadOwner | QFile::WriteOwner);
        store = std::make_unique<XMLHelp>(folder + QStringLiteral("/config.xml"), folder + QStringLiteral("/Template.xml"),
                                          folder + QStringLiteral("/apps/"));
        CGlobalData::g_pxmlHelp = store.get();
        store->LoadApplist();
        CGlobalData::ResetPacketRing();
        test::useLanguageFile(test::sourcePath(QStringLiteral("resources/language/English.ini")));
        workspace.setFrontApplicationPath(QStringLiteral("/usr/bin/krita"));
        platform::setWorkspace(&workspace);
        agentLogPath = env.path() + QStringLiteral("/agent-events.jsonl");
        agentSink = std::make_unique<platform::SystemEventSink>(agentLogPath, false);
        platform::setEventSink(agentSink.get());
        RealDriverTest::SetUp();
        worker = StartPacketWorker(received);
    }

    void TearDown() override
    {
        EXPECT_TRUE(StopPacketWorker(worker));
        RealDriverTest::TearDown();
        for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
            delete CGlobalData::TabletArray[slot];
            CGlobalData::TabletArray[slot] = nullptr;
        }
        test::useLanguageFile(QString());
        platform::setEventSink(nullptr);
        platform::setWorkspace(nullptr);
        CGlobalData::g_pxmlHelp = nullptr;
        CGlobalData::g_Applist.clear();
        CGlobalData::ResetPacketRing();
    }

    // The slot whose device object holds the remote's record, -1 while none does.
    static int remoteSlot()
    {
        for (int slot = 0; slot < kUsedTabletSlots; ++slot) {
            CTablet *t = CGlobalData::TabletArray[slot];
            if (t && t->m_pDevicesXMLData && !t->m_pDevicesXMLData->RemoteDataList.isEmpty())
                return slot;
        }
        return -1;
    }

    // A key report of the remote: keys 1 to 8 in `keys`.
    void keys(uint8_t pressed)
    {
        QByteArray r = hex("02 F0") + QByteArray(30, '\0');
        r[2] = char(pressed);
        r.replace(12, 6, hex("5c 10 28 bd 52 02"));
        remote->sendInputReport(r);
    }

    QStringList screen(int from) const
    {
        QStringList out = test::describeRemoteReports(remoteReceived.mid(from));
        out.removeAll(QStringLiteral("other"));
        return out;
    }

    QStringList keyLog() const
    {
        QStringList out;
        for (const QJsonObject &o : test::readEventLog(agentLogPath))
            if (o.value(QStringLiteral("kind")).toString() == QLatin1String("key"))
                out << QString::number(o.value(QStringLiteral("keyCode")).toInt()) +
                           (o.value(QStringLiteral("down")).toBool() ? QLatin1Char('v') : QLatin1Char('^'));
        return out;
    }
};

} // namespace

TEST_F(RemotePageRoad, AKeyAssignedOnThePageIsLabelledAndPlayed)
{
    startWithTabletAndRemote();
    ASSERT_TRUE(spinUntil([&] { return remoteIsHeard(); }, 15000));
    ASSERT_TRUE(spinUntil([&] { return remoteSlot() >= 0; }, 15000));
    const int slot = remoteSlot();
    tagRemote_XMLData *record = CGlobalData::TabletArray[slot]->m_pDevicesXMLData->RemoteDataList.first().get();
    RemoteWidget page(record);
    page.SetCurrentDeviceNum(slot);
    remotestate::SetKeySet(record->CommonAppConfig, 0);

    // The page makes its profile live: colour, speed, then the profile's
    // colour again and its eight labels.
    int from = remoteReceived.size();
    page.UpdateRemoteOLEDText();
    ASSERT_TRUE(spinUntil([&] { return screen(from).size() >= 11; }, 10000)) << screen(from).join(" / ").toStdString();
    QStringList sent = screen(from);
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("colour "))) << sent[0].toStdString();
    EXPECT_TRUE(sent[1].startsWith(QStringLiteral("speed "))) << sent[1].toStdString();
    EXPECT_EQ(sent[2], sent[0]);
    for (int k = 1; k <= 8; ++k)
        EXPECT_TRUE(sent.value(2 + k).startsWith(QStringLiteral("text 0 %1 ").arg(k))) << sent.value(2 + k).toStdString();

    // Undo on key 3 of the live set: its label on the remote's screen.
    from = remoteReceived.size();
    page.OnNumberComboxChange(3, 2, 2, QStringLiteral("2|Undo|Command+Z|16777250:55+90:6"));
    ASSERT_TRUE(spinUntil([&] { return !screen(from).isEmpty(); }, 10000));
    EXPECT_EQ(screen(from), QStringList({"text 0 3 'Undo'"}));

    // The remote's key 3 now plays Command+Z.
    keys(0x04);
    keys(0);
    ASSERT_TRUE(spinUntil([&] { return keyLog().size() >= 4; }, 10000)) << keyLog().join(' ').toStdString();
    EXPECT_EQ(keyLog(), QStringList({"55v", "6v", "55^", "6^"}));
}
