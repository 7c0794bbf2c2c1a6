// The reports the device object builds, as the driver receives them: bytes,
// command, product id and key; the OLED text chunks; the key labels; the
// remote's set-up with its pauses; pairing.

#include "TabletFixture.h"

#include "common/Bytes.h"

#include <functional>

using namespace quill;
using namespace quill::test;

namespace {

// Calls the device object's report builders and compares what the fake driver received, which
// sentReports() decodes into command code, product id, key and the 32 report bytes. The recorded
// pauses carry the number of commands sent before them, so the spacing of a longer sequence is
// checked without waiting. Each case clears the driver's record first, because the checks count
// from the first report. The six bytes here are the address of the remote that most reports are
// aimed at; where a report carries it as its target, it usually stands at bytes 10 to 15.
const uint8_t kRemoteId[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

class TabletReports : public TabletTest
{
};

} // namespace

TEST_F(TabletReports, EveryBuilderSendsItsBytesWithItsCommand)
{
    tagDeviceInfo target;
    std::memcpy(target.mac, kRemoteId, 6);
    tagDeviceInfo paired;
    paired.bConnect = true;
    paired.DevType = 0x20;
    paired.nPid = 0x5202;
    std::memcpy(paired.mac, kRemoteId, 6);
    putText(paired.MacAddr, sizeof paired.MacAddr, "M112233445566");
    tablet->m_DeviceAttributes.DeviceType[1] = 0x80;

    // The builder call is stored as a function, so it runs inside the loop, after the record has
    // been cleared and the second device listed.
    struct Row
    {
        const char *name;
        std::function<void()> build;
        const char *code;
        const char *bytes;
        int productId;
        const char *key;
    };
    const char *k = kKey;
    // Byte 3 tells a setting from a query for brightness and sleep time: 01 with the value after
    // it, or 00. Values take one byte, so 30 goes out as 1E and the blue of 0x1FF as FF. A null
    // target leaves the address bytes zero. The pair report carries the slot number 2 in byte 3,
    // the product id 0x5202 as 52 02 in bytes 6 and 7, the address after it, and DevType 0x20 in
    // byte 14.
    const Row rows[] = {
        {"colour to a remote", [&] { tablet->SetColor(255, 128, 0, kRemoteId); }, "tbFp",
         "02 B4 01 01 00 00 FF 80 00 00 11 22 33 44 55 66", kProductId, k},
        {"colour to a summary", [&] { tablet->SetColor(255, 128, 0x1FF, &target); }, "tbFr",
         "02 B4 01 01 00 00 FF 80 FF 00 11 22 33 44 55 66", kProductId, k},
        {"colour to no target", [&] { tablet->SetColor(1, 2, 3, static_cast<tagDeviceInfo *>(nullptr)); }, "tbFr",
         "02 B4 01 01 00 00 01 02 03", kProductId, k},
        {"OLED brightness set", [&] { tablet->SetOledBrightness(3, kRemoteId); }, "tbFV",
         "02 B1 0A 01 03 00 00 00 00 00 11 22 33 44 55 66", kProductId, k},
        {"OLED brightness query", [&] { tablet->GetOledBrightness(kRemoteId); }, "tbFV",
         "02 B1 0A 00 00 00 00 00 00 00 11 22 33 44 55 66", kProductId, k},
        {"battery query", [&] { tablet->GetBatteryValue(kRemoteId); }, "tbFV",
         "02 B4 10 00 00 00 00 00 00 00 11 22 33 44 55 66", kProductId, k},
        {"sleep time query", [&] { tablet->GetSleepTime(kRemoteId); }, "tbFV",
         "02 B4 08 00 00 00 00 00 00 00 11 22 33 44 55 66", kProductId, k},
        {"sleep time set", [&] { tablet->SetSleepTime(30, kRemoteId); }, "tbFV",
         "02 B4 08 01 1E 00 00 00 00 00 11 22 33 44 55 66", kProductId, k},
        {"dial direction", [&] { tablet->SetRemoteDirection(4, kRemoteId); }, "tbFp",
         "02 B1 04 00 00 00 00 00 00 00 11 22 33 44 55 66", kProductId, k},
        {"dial speed", [&] { tablet->SetRemoteLRSpeed(5, kRemoteId); }, "tbFp",
         "02 B4 04 01 01 05 00 00 00 00 11 22 33 44 55 66", kProductId, k},
        {"picture command", [&] { tablet->SetColorCommand(1, 1, 3, 1, 2, 0x80); }, "tbFp", "02 B5 01 01 03 01 02 80",
         kProductId, k},
        {"pair", [&] { EXPECT_TRUE(tablet->USBPairDevice(paired, 2)); }, "tbFb",
         "02 B4 20 02 28 BD 52 02 11 22 33 44 55 66 20", kProductId, k},
        {"unpair, sent to the target itself", [&] { EXPECT_TRUE(tablet->ClearUSBPairDevice(paired, 1)); }, "tbFb",
         "02 B4 40 01", 0x5202, "M112233445566"},
        {"dongle scan", [&] { tablet->ReflashDongleDevice(); }, "tbFt", "02 B8 01", kProductId, k},
    };
    // The unpair goes to the paired remote: the driver lists it too.
    driver.devices << FakeDevice{2, 0x5202, "M112233445566", "path-2"};
    devicelink::MacDriverHandleClass().InitBackstageDriver();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        driver.clear();
        r.build();
        const QList<SentReport> sent = sentReports(driver);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].code, QLatin1String(r.code));
        // The expected bytes are zero-filled to the full length, so anything left over behind the
        // listed ones fails too. Hex text makes a mismatch readable.
        EXPECT_EQ(sent[0].report.toHex(' '), report32(r.bytes).toHex(' '));
        EXPECT_EQ(sent[0].productId, r.productId);
        EXPECT_EQ(sent[0].key, QByteArray(r.key));
    }
}

TEST_F(TabletReports, OledTextsAreSentInChunksOfSixteenBytes)
{
    struct Row
    {
        int characters;
        QList<int> byte5;
        QList<int> byte6;
    };
    // A character takes two bytes, so a chunk holds eight of them. Byte 5 is the number of text
    // bytes in the chunk and byte 6 the number of chunks still to come: 9 characters make 18
    // bytes, sent as 16 and 2 with 1 and 0 to follow. 30 characters are cut to 24, which fill
    // three chunks. An empty text still sends one report, with length 0 and FF in byte 6.
    const Row rows[] = {
        {9, {16, 2}, {1, 0}},
        {30, {16, 16, 16}, {2, 1, 0}},
        {0, {0}, {0xFF}},
        {8, {16}, {0}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.characters);
        driver.clear();
        QString text;
        for (int i = 0; i < r.characters; ++i)
            text += QChar(u'a' + i % 26);
        tablet->SetRemoteOledText(0, 3, 0, text, kRemoteId);
        const QList<SentReport> sent = sentReports(driver);
        ASSERT_EQ(sent.size(), r.byte5.size());
        QByteArray carried;
        for (int i = 0; i < sent.size(); ++i) {
            const QByteArray &b = sent[i].report;
            EXPECT_EQ(sent[i].code, QLatin1String("tbFV"));
            EXPECT_EQ(b.left(5), hex("02 B1 00 03 00"));
            EXPECT_EQ(uint8_t(b[5]), r.byte5[i]);
            EXPECT_EQ(uint8_t(b[6]), r.byte6[i]);
            EXPECT_EQ(b.mid(10, 6), QByteArray(reinterpret_cast<const char *>(kRemoteId), 6));
            // The text starts at byte 16; whatever the chunk does not use must be zero, so nothing
            // of an earlier chunk shows through.
            carried += b.mid(16, uint8_t(b[5]));
            EXPECT_EQ(b.mid(16 + uint8_t(b[5])), QByteArray(16 - uint8_t(b[5]), '\0'));
        }
        const QString shown = text.left(24);
        EXPECT_EQ(carried, QByteArray(reinterpret_cast<const char *>(shown.utf16()), 2 * shown.size()));
    }
    // The text builder itself does not pause; spacing out several labels is left to the methods
    // that send them.
    EXPECT_TRUE(pauses.pauses.isEmpty());
}

TEST_F(TabletReports, AnOledTextIsCutBetweenCharacters)
{
    // 23 letters and one character outside the basic plane: the pair would
    // straddle the 24-unit cut, so it is left out whole.
    QString text = QString(23, QLatin1Char('x')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("yz");
    tablet->SetRemoteOledText(0, 1, 0, text, kRemoteId);
    const QList<SentReport> sent = sentReports(driver);
    ASSERT_EQ(sent.size(), 3);
    // The 23 letters are 46 bytes, 16 + 16 + 14. The letters behind the pair do not move up into
    // the free place.
    EXPECT_EQ(uint8_t(sent[2].report[5]), 14);
    EXPECT_EQ(sent[2].report.mid(16, 16), QByteArray("x\0x\0x\0x\0x\0x\0x\0", 14) + QByteArray(2, '\0'));
}

TEST_F(TabletReports, LabelTextsAreTranslatedWhenTheLanguageFileHasThem)
{
    const QString languageFile = env.path() + QStringLiteral("/English.ini");
    {
        // The inner block ends the writer's life, and with it QSettings puts the entries on disk
        // before the file is used below.
        QSettings language(languageFile, QSettings::IniFormat);
        language.beginGroup(QStringLiteral("language"));
        language.setValue(QStringLiteral("Custom.Brush*#"), QStringLiteral("Pinsel"));
        language.setValue(QStringLiteral("Actions_break.607"), QStringLiteral("Undo"));
        language.setValue(QStringLiteral("Actions.301"), QStringLiteral("Shift"));
    }
    useLanguageFile(languageFile);

    tablet->SetRemoteOledText(0, 1, 0, QStringLiteral("Brush*#"), kRemoteId);
    tablet->SetRemoteOledText(0, 1, 0, QStringLiteral("Other*#"), kRemoteId);
    const QList<SentReport> sent = sentReports(driver);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].report.mid(16, 12), QByteArray("P\0i\0n\0s\0e\0l\0", 12));
    // A text without an entry goes out as it is, its closing marks included.
    EXPECT_EQ(sent[1].report.mid(16, 14), QByteArray("O\0t\0h\0e\0r\0*\0#\0", 14));

    struct Row
    {
        int16_t actid;
        const char *data;
        const char *label;
    };
    // For Actid 3 the label is the second field, with the key names in it replaced: Cmd becomes
    // Ctrl, Opt becomes Alt and Ctrl becomes Super. For 601 the third field is taken by position,
    // so a record without the number in front yields the path. An action 100 needs more than two
    // fields; with only two its label is empty.
    const Row rows[] = {
        {3, "3|Cmd+Opt|10+2", "Ctrl+Alt"}, // the remote's screen names the keys as this system does
        {3, "3|Ctrl+Shift|3+1", "Super+Shift"},
        {3, "3|Named|", "Named"},
        {602, "", "Undo"},
        {601, "6|1|Editor|/Applications/Editor.app", "Editor"},
        {601, "6|Editor|/Applications/Editor.app", "/Applications/Editor.app"},
        {100, "2|Copy|Command+C|55:8", "Copy"},
        {100, "2|Copy", ""},
        {700, "", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.data);
        tagKeyNode key;
        key.Actid = r.actid;
        putText(key.data, sizeof key.data, r.data);
        EXPECT_EQ(CTablet::ParseRemoteItemLabel(key), QString::fromUtf8(r.label));
    }
}

TEST_F(TabletReports, ARemoteIsSetUpWithItsRingAndEightLabelsSpacedOut)
{
    tagRemote_XMLData remote;
    std::memcpy(remote.mac, kRemoteId, 6);
    remote.rotation = 2;
    tagRemoteAppConfigNode &profile = remote.CommonAppConfig;
    profile.CurSet = 1;            // not enabled: the next enabled one is taken
    profile.Sets[3].enable = true;
    profile.wid = 9;               // outside 1 to 4: the first dial mode
    profile.Rings[0].color = 12;   // outside the table: clamped to the last row
    profile.Rings[0].colorbright = 2;
    // The labels K1 to K8 exist in set 3 only, so finding them in the reports also shows that the
    // enabled set was used.
    for (int k = 0; k < 8; ++k) {
        profile.Sets[3].Keys[k].Actid = 100;
        putText(profile.Sets[3].Keys[k].data, kKeyNodeDataSize, QStringLiteral("2|K%1|x|1").arg(k + 1).toUtf8().constData());
    }
    tablet->InitRemoteOLEDAndLed(&remote);
    EXPECT_EQ(tablet->m_pRemoteAppConfig.load(), &profile);
    // The set-up writes the set it chose back into the profile, so later users of CurSet see 3 and
    // not 1.
    EXPECT_EQ(profile.CurSet, 3);

    const QList<SentReport> sent = sentReports(driver);
    // Ten reports in a fixed order: the dial direction, the ring colour, then the eight labels.
    ASSERT_EQ(sent.size(), 10);
    EXPECT_EQ(sent[0].report, report32("02 B1 03 00 00 00 00 00 00 00 11 22 33 44 55 66"));
    EXPECT_EQ(sent[1].code, QLatin1String("tbFp"));
    EXPECT_EQ(sent[1].report.mid(1, 8), hex("B4 01 01 00 00 AA 7D AA")); // colour 9 reads as colour 0
    for (int k = 0; k < 8; ++k) {
        // Keys count from 1 in the report, while the array counts from 0.
        EXPECT_EQ(uint8_t(sent[2 + k].report[3]), k + 1);
        EXPECT_EQ(sent[2 + k].report.mid(16, 4), QByteArray("K\0", 2) + char('1' + k) + '\0');
    }
    // A pause after the colour and after each label.
    ASSERT_EQ(pauses.pauses.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(pauses.pauses[i].us, 1300u);
        // The first pause comes after two reports, direction and colour, and the last after all
        // ten, 2 + 8. There is thus none between the direction and the colour.
        EXPECT_EQ(pauses.pauses[i].commandsBefore, 2 + i);
    }

    // The update pauses before each label instead, and keeps the set.
    driver.clear();
    // The pauses are kept apart from the driver's record and need clearing of their own.
    pauses.pauses.clear();
    profile.CurSet = 1;
    tablet->UpdateRemoteOLED(&profile, kRemoteId);
    EXPECT_EQ(profile.CurSet, 1);
    // One report fewer than the set-up sends: one ahead of the eight labels.
    ASSERT_EQ(sentReports(driver).size(), 9);
    ASSERT_EQ(pauses.pauses.size(), 9);
    EXPECT_EQ(pauses.pauses[1].commandsBefore, 1);
    // The last pause comes with eight of the nine reports sent, before the last label; nothing is
    // waited for after it.
    EXPECT_EQ(pauses.pauses[8].commandsBefore, 8);
}

TEST_F(TabletReports, PairingNeedsAConnectedDevice)
{
    tagDeviceInfo named;
    named.bConnect = false;
    named.nPid = 0x5202;
    EXPECT_FALSE(tablet->USBPairDevice(named, 1));

    tablet->m_DeviceAttributes.tagDonglePairInfo[0].bPair = true;
    tablet->m_DeviceAttributes.tagDonglePairInfo[1].bPair = true;
    tablet->m_DeviceAttributes.tagDonglePairInfo[1].DevType = 0x20;
    // False here means that no report was sent, not that nothing happened: the pairing table is
    // changed all the same. Number 1 must leave entry 0 paired, while number 0 empties the whole
    // table, DevType included.
    EXPECT_FALSE(tablet->ClearUSBPairDevice(named, 1));
    EXPECT_TRUE(tablet->m_DeviceAttributes.tagDonglePairInfo[0].bPair);
    EXPECT_FALSE(tablet->ClearUSBPairDevice(named, 0));
    for (const tagDeviceInfo &slot : tablet->m_DeviceAttributes.tagDonglePairInfo) {
        EXPECT_FALSE(slot.bPair);
        EXPECT_EQ(slot.DevType, 0);
    }
    EXPECT_TRUE(driver.commands().isEmpty());
}

TEST(RingColours, ColourOutsideTheTableIsColourZeroLevelOutsideIsMedium)
{
    struct Row
    {
        int colour, level;
        int16_t r, g, b;
    };
    // Colours -4 and 99 give the same values as colour 0 at their level. Levels 9 and -1 both give
    // 170, 100, 0 for colour 5, the medium level. Level 0 is inside the range and gives black.
    const Row rows[] = {
        {0, 3, 255, 190, 255}, {7, 3, 247, 19, 0}, {2, 1, 0, 2, 85}, {3, 0, 0, 0, 0},
        {-4, 3, 255, 190, 255}, {99, 2, 170, 125, 170}, {5, 9, 170, 100, 0}, {5, -1, 170, 100, 0},
    };
    for (const Row &r : rows) {
        const tagRingColour c = ringColour(r.colour, r.level);
        EXPECT_EQ(c.r, r.r) << r.colour << "/" << r.level;
        EXPECT_EQ(c.g, r.g);
        EXPECT_EQ(c.b, r.b);
    }
}
