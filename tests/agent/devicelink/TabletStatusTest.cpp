// The device object's status reports (0xB5 from a pen display, 0xF8 from the
// dongle), its list of devices and its section savers.

#include "TabletFixture.h"

#include "common/Bytes.h"

#include <QSignalSpy>

using namespace quill;
using namespace quill::test;

namespace {

// Feeds raw report bytes to a tablet object and checks what they leave in its status fields, its
// device list, its settings records and the saved file. A report enters through receive, the
// tablet decodes it inside that call, and outgoing messages land in the list the fixture keeps, so
// a test can check both right afterwards. Tests of connecting devices also watch the connect and
// disconnect signals, and some call AddDevice directly to get past the report decoding. The type
// codes set on the device attributes beforehand decide how a report is taken, so they must be in
// place before it is sent.
class TabletStatus : public TabletTest
{
protected:
    // One entry for each message, as slot, message number and value.
    QList<QList<int>> messages;

    void SetUp() override
    {
        TabletTest::SetUp();
        // The slot that every expected message and connect signal below must carry.
        tablet->m_nIndex = 3;
        // With no context object the lambda runs directly inside the emit, so the list is complete
        // when receive returns.
        QObject::connect(tablet.get(), &CTablet::PostActionMsg,
                         [this](int slot, int message, int value) { messages << QList<int>{slot, message, value}; });
    }

    void receive(const QByteArray &report)
    {
        // The receiver takes a mutable pointer; data() detaches the copy, so the caller's bytes
        // stay unchanged whatever is done to the buffer.
        QByteArray copy = report;
        tablet->ReceiveTabletPackets(reinterpret_cast<quint8 *>(copy.data()), copy.size());
    }
};

} // namespace

TEST_F(TabletStatus, DisplayRepliesFillTheStatusBlockAndTellTheWindow)
{
    struct Row
    {
        const char *report;
        // Read through a function because the value has to be fetched after the row's report has
        // been received, not when the table is built.
        std::function<int()> field;
        int value;
        QList<int> message; // empty: none
    };
    CTablet &t = *tablet;
    // The rows run in order on one tablet and build on each other. In the channel rows byte 6 is a
    // channel counted from 1 and byte 7 its value: channel 2 fills element 1, while channel 4 does
    // not exist and leaves elements 0 and 2 at zero, though the window is still told. The last row
    // has a code that changes nothing here: its 3 is still the byte 4 of the channel replies, so a
    // colour row added after them could break it.
    const Row rows[] = {
        {"02 B5 00 01 01 00 07", [&] { return int(t.m_nColorPreset); }, 7, {3, 111, 7}},
        {"02 B5 00 01 02 00 42", [&] { return int(t.m_nColorValue); }, 0x42, {3, 111, 10}},
        {"02 B5 00 01 03 01 02 80", [&] { return int(t.m_nColorChannel[1]); }, 0x80, {3, 111, 10}},
        {"02 B5 00 01 03 01 04 80", [&] { return int(t.m_nColorChannel[0] + t.m_nColorChannel[2]); }, 0, {3, 111, 10}},
        {"02 B5 00 02 00 00 21", [&] { return int(t.m_nGamma); }, 0x21, {}},
        {"02 B5 00 03 07 00 50", [&] { return int(t.m_nBright); }, 0x50, {3, 113, 0x50}},
        {"02 B5 00 04 00 00 40", [&] { return int(t.m_nContrast); }, 0x40, {3, 114, 0x40}},
        {"02 B5 00 05 01 00 09", [&] { return int(t.m_nStatus5_1); }, 9, {}},
        {"02 B5 00 05 02 00 01", [&] { return int(t.m_nWakeWithPen); }, 1, {3, 520, 1}},
        {"02 B5 00 05 09 00 01", [&] { return int(t.m_nStatus5_9); }, 1, {3, 590, 1}},
        {"02 B5 00 06 00 00 0C", [&] { return int(t.m_nStatus6); }, 12, {}},
        {"02 B5 00 10 06 00 0D", [&] { return int(t.m_nInfo6); }, 13, {}},
        {"02 B5 00 10 07 00 02", [&] { return int(t.m_cInfo7); }, 2, {3, 591, 2}},
        {"02 B5 00 10 03 03 AA BB CC", [&] { return int(t.m_InfoBlock3[2]); }, 0xCC, {}},
        {"02 B5 00 07 01 00 01", [&] { return int(t.m_nColorSub); }, 3, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.report);
        // Without this a row that expects no message would see those of the rows before it.
        messages.clear();
        receive(report32(r.report));
        EXPECT_EQ(r.field(), r.value);
        if (r.message.isEmpty())
            EXPECT_TRUE(messages.isEmpty());
        else
            EXPECT_EQ(messages, QList<QList<int>>{r.message});
    }
}

TEST_F(TabletStatus, DeviceInformationTexts)
{
    // Two big-endian numbers starting at byte 6: 0x0780 is 1920 and 0x0438 is 1080.
    receive(report32("02 B5 00 10 02 00 07 80 04 38"));
    EXPECT_STREQ(tablet->m_szResolution, "1920*1080");
    // The hours take two bytes, 0x012C being 300, and the minutes the one after.
    receive(report32("02 B5 00 10 05 00 01 2C 07"));
    EXPECT_STREQ(tablet->m_szTimeText, "300h 7m");
    // Byte 5 is the count, here 3, and that many bytes from byte 6 on become lower-case hex
    // digits.
    receive(report32("02 B5 00 10 01 03 0A FF 00"));
    EXPECT_STREQ(tablet->m_szColorCmdReply, "0aff00");
    // A count past the report's end reads no further than the report.
    QByteArray shortReply = hex("02 B5 00 10 01 FF 01 02");
    // The report has 8 bytes, 6 of them header, so the stated count of 255 comes down to the 2
    // bytes present.
    receive(shortReply);
    EXPECT_STREQ(tablet->m_szColorCmdReply, "0102");
    // Here nothing follows the header, so no byte at all is copied and the block stays zero.
    receive(hex("02 B5 00 10 04 FF"));
    EXPECT_EQ(tablet->m_InfoBlock4[0], 0);
}

TEST_F(TabletStatus, ARemoteConnectingThroughTheDongleLoadsItsSettings)
{
    tablet->m_DeviceAttributes.DeviceType[1] = 0x80;
    tablet->m_DeviceAttributes.TabletType = 0x80;
    // Set beforehand because the connection must fill in this entry without losing the product id
    // already in it.
    tablet->m_DeviceAttributes.tagDonglePairInfo[1].nPid = 0x5202;
    QList<tagRemote_XMLData *> connected;
    QList<QPair<int, QString>> gone;
    QObject::connect(tablet.get(), &CTablet::RemoteDeviceConnect,
                     [&](int slot, short type, tagRemote_XMLData *remote) {
                         EXPECT_EQ(slot, 3);
                         EXPECT_EQ(type, 0x20);
                         connected << remote;
                     });
    QObject::connect(tablet.get(), &CTablet::DeviceDisconnect,
                     [&](int, int type, const QString &key) { gone << qMakePair(type, key); });

    // Slot 0, slot 3 and no flags are not connections.
    for (const char *ignored : {"02 F8 02 00 20 00 00 00 00 00 11 22 33 44 55 66",
                                "02 F8 02 03 20 00 00 00 00 00 11 22 33 44 55 66",
                                "02 F8 00 02 20 00 00 00 00 00 11 22 33 44 55 66"})
        receive(report32(ignored));
    EXPECT_TRUE(connected.isEmpty());
    EXPECT_TRUE(tablet->m_DeviceList.isEmpty());

    // Byte 2 is the connection flag, byte 3 the slot counted from 1, byte 4 the device type, and
    // bytes 10 to 15 are the address. Slot 2 is therefore element 1 of the pair table.
    receive(report32("02 F8 02 02 20 00 00 00 00 00 11 22 33 44 55 66"));
    // A reference, not a copy, so the check after the disconnect further down sees the changed
    // entry.
    const tagDeviceInfo &slot2 = tablet->m_DeviceAttributes.tagDonglePairInfo[1];
    EXPECT_TRUE(slot2.bPair);
    EXPECT_TRUE(slot2.bConnect);
    // The report carries neither the key count nor the ring count.
    EXPECT_EQ(slot2.KeyNum, 8);
    EXPECT_EQ(slot2.RingNum, 1);
    EXPECT_EQ(slot2.nPid, 0x5202);
    // The key is the letter M followed by the six address bytes in hex.
    EXPECT_STREQ(slot2.MacAddr, "M112233445566");
    ASSERT_EQ(connected.size(), 1);
    ASSERT_EQ(tablet->m_pDevicesXMLData->RemoteDataList.size(), 1);
    // The signal hands out the very record the list owns, so a receiver must not delete it.
    EXPECT_EQ(connected[0], tablet->m_pDevicesXMLData->RemoteDataList.last().get());
    EXPECT_STREQ(connected[0]->MacAddr, "M112233445566");
    // The connection alone has written the remote to the settings file; no save was called for.
    EXPECT_TRUE(config().contains("M112233445566"));
    tagDeviceInfo found;
    EXPECT_TRUE(tablet->FindDevice(found, "M112233445566"));
    EXPECT_FALSE(tablet->FindDevice(found, nullptr));

    // The same connection again is the remote already listed.
    receive(report32("02 F8 02 02 20 00 00 00 00 00 11 22 33 44 55 66"));
    EXPECT_EQ(connected.size(), 1);
    EXPECT_EQ(tablet->m_DeviceList.size(), 1);
    EXPECT_EQ(tablet->m_pDevicesXMLData->RemoteDataList.size(), 1);

    // The same slot and address with flag 1 end the connection.
    receive(report32("02 F8 01 02 20 00 00 00 00 00 11 22 33 44 55 66"));
    EXPECT_FALSE(slot2.bConnect);
    // The extra parentheses keep the commas inside the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ(gone, (QList<QPair<int, QString>>{{0x20, QStringLiteral("M112233445566")}}));
    EXPECT_TRUE(tablet->m_DeviceList.isEmpty());
    EXPECT_FALSE(tablet->FindDevice(found, "M112233445566"));
}

TEST_F(TabletStatus, TheResetFlagKeepsTheSettingsFileAsItIs)
{
    tagDeviceInfo summary = deviceInfo(kKey, 0x10);
    tablet->m_DeviceAttributes.DeviceType[1] = 0x10;
    tablet->m_DeviceAttributes.Width = 1000;
    tablet->m_DeviceAttributes.Height = 600;
    ASSERT_TRUE(tablet->AddDevice(summary));
    ASSERT_TRUE(tablet->SaveXML());
    // Taken after a real save, so that any later write of the edits below would show as a
    // difference.
    const QByteArray before = config();
    tagTablet_XMLData *settings = tablet->GetTabletXMLData();
    ASSERT_NE(settings, nullptr);
    settings->CommonAppConfig.Keys[0].Actid = 555;
    settings->TabletConfig.Orientation = 2;

    tablet->SetResetFalg(true);
    // Each saver has to report failure as well as leave the file alone, so a caller can tell that
    // nothing was stored.
    for (auto save : {&CTablet::SavePenTabletConfig, &CTablet::SaveLargePenConfig, &CTablet::SaveThinPenConfig,
                      &CTablet::SaveRadialMenuConfig, &CTablet::SavePreferencesConfig})
        EXPECT_FALSE((tablet.get()->*save)());
    EXPECT_EQ(config(), before);

    tablet->SetResetFalg(false);
    // The same edits now reach the file, which shows that the flag held them back before and not a
    // lack of changes.
    EXPECT_TRUE(tablet->SavePenTabletConfig());
    EXPECT_NE(config(), before);
}

TEST_F(TabletStatus, WithoutAStoreNothingLoadsButATabletStillConnects)
{
    CGlobalData::g_pxmlHelp = nullptr;
    QSignalSpy tablets(tablet.get(), &CTablet::PenTabletDeviceConnect);
    QSignalSpy remotes(tablet.get(), &CTablet::RemoteDeviceConnect);
    // False here means that no settings were loaded, not that the device was turned away: all
    // three are listed below.
    EXPECT_FALSE(tablet->AddDevice(deviceInfo(kKey, 0x12)));
    EXPECT_FALSE(tablet->AddDevice(deviceInfo("M112233445566", 0x21)));
    EXPECT_FALSE(tablet->AddDevice(deviceInfo("M112233445567", 0x80)));
    EXPECT_EQ(tablets.count(), 1);
    // A remote is announced with its settings record, and without a store there is none to pass
    // on.
    EXPECT_EQ(remotes.count(), 0);
    EXPECT_EQ(tablet->m_DeviceList.size(), 3);
    EXPECT_FALSE(tablet->SaveXML());
    // A second tablet part is refused, its summary kept.
    EXPECT_FALSE(tablet->AddDevice(deviceInfo("M112233445568", 0x30)));
    EXPECT_EQ(tablets.count(), 1);
    EXPECT_EQ(tablet->m_DeviceList.size(), 4);
}

TEST_F(TabletStatus, TheSmallTabletGetsItsSizeOnlyWithAResolution)
{
    tablet->m_DeviceAttributes.LDPI = 5080;
    ASSERT_TRUE(tablet->AddDevice(deviceInfo(kKey, 0x11)));
    EXPECT_EQ(tablet->m_DeviceAttributes.MaxX, 35600u);
    // Size is the coordinate range times 100 over the resolution, cut to a whole number: 35600 *
    // 100 / 5080 is 700.8, giving 700. A range of 20200 gives 397.6, so 397.
    EXPECT_EQ(tablet->m_DeviceAttributes.Width, 700);
    EXPECT_EQ(tablet->m_DeviceAttributes.Height, 397);
    EXPECT_STREQ(tablet->m_DeviceAttributes.ConfigName, "PenTabletBrisk");

    CTablet other;
    other.m_DeviceAttributes.Width = 12;
    EXPECT_TRUE(other.AddDevice(deviceInfo("M112233445566", 0x14)));
    // With no resolution set the size is left as it was, while the coordinate range is still
    // filled in.
    EXPECT_EQ(other.m_DeviceAttributes.Width, 12);
    EXPECT_EQ(other.m_DeviceAttributes.MaxY, 20200u);
}

TEST_F(TabletStatus, RemotesWithoutADefaultGroupTakeTheOneGiven)
{
    tablet->m_DeviceAttributes.TabletType = 0x80;
    EXPECT_FALSE(tablet->ChangeRemoteDefaultGroupForQZ(2)); // no remote yet
    receive(report32("02 F8 02 01 20 00 00 00 00 00 11 22 33 44 55 66"));
    ASSERT_EQ(tablet->m_pDevicesXMLData->RemoteDataList.size(), 1);
    tagRemote_XMLData &remote = *tablet->m_pDevicesXMLData->RemoteDataList.first();
    // Zero stands for no default group, the state that lets the remote take one.
    ASSERT_EQ(remote.defaultgroup, 0);

    // The remote is free to take a group, yet 3 is refused, and so is 2 while the device is not a
    // receiver.
    EXPECT_FALSE(tablet->ChangeRemoteDefaultGroupForQZ(3));
    tablet->m_DeviceAttributes.TabletType = 0x10;
    EXPECT_FALSE(tablet->ChangeRemoteDefaultGroupForQZ(2));
    EXPECT_EQ(remote.defaultgroup, 0);

    tablet->m_DeviceAttributes.TabletType = 0x80;
    EXPECT_TRUE(tablet->ChangeRemoteDefaultGroupForQZ(2));
    EXPECT_EQ(remote.defaultgroup, 2);
    // Taken already: nothing more to take.
    EXPECT_FALSE(tablet->ChangeRemoteDefaultGroupForQZ(2));
}

TEST_F(TabletStatus, PairingReportsSpeakOnlyForAReceiverWhoseSlotHoldsOneRemoteAtATime)
{
    QList<QPair<int, QString>> gone;
    QObject::connect(tablet.get(), &CTablet::DeviceDisconnect,
                     [&](int, int type, const QString &key) { gone << qMakePair(type, key); });
    auto paired = [](const char *address) {
        return report32(QByteArray("02 F8 02 01 20 00 00 00 00 00 ") + address);
    };

    // From a remote (or anything but a receiver) they change nothing.
    tablet->m_DeviceAttributes.TabletType = 0x20;
    const QByteArray before = config();
    receive(paired("11 22 33 44 55 66"));
    EXPECT_TRUE(tablet->m_DeviceList.isEmpty());
    EXPECT_TRUE(tablet->m_pDevicesXMLData->RemoteDataList.isEmpty());
    EXPECT_EQ(config(), before);

    tablet->m_DeviceAttributes.TabletType = 0x80;
    receive(paired("11 22 33 44 55 66"));
    ASSERT_EQ(tablet->m_DeviceList.size(), 1);
    EXPECT_TRUE(config().contains("M112233445566"));

    // Sixty remotes taking slot 1 in turn leave the last one alone in it:
    // list entry, remote record and saved element.
    for (int n = 0; n < 60; ++n)
        receive(paired(QByteArray::number(0xA0 + n, 16) + " BB CC DD EE FF"));
    ASSERT_EQ(tablet->m_DeviceList.size(), 1);
    EXPECT_STREQ(tablet->m_DeviceList[0]->MacAddr, "Mdbbbccddeeff");
    ASSERT_EQ(tablet->m_pDevicesXMLData->RemoteDataList.size(), 1);
    EXPECT_STREQ(tablet->m_pDevicesXMLData->RemoteDataList[0]->MacAddr, "Mdbbbccddeeff");
    const QByteArray after = config();
    EXPECT_FALSE(after.contains("M112233445566"));
    EXPECT_FALSE(after.contains("Mdabbccddeeff"));
    EXPECT_TRUE(after.contains("Mdbbbccddeeff"));
    // The first newcomer displaces the remote paired before the loop and the other 59 each
    // displace their predecessor, which makes 60; the last one is still connected.
    ASSERT_EQ(gone.size(), 60);
    EXPECT_EQ(gone[0], qMakePair(0x20, QStringLiteral("M112233445566")));
}
