// The profiles follow the front application: the rule that decides when an
// activation pushes, and what one push sends to tablets and remotes.

#include "agent/devicelink/TabletFixture.h"

#include "agent/devicelink/RemoteProfileSend.h"
#include "agent/devicelink/QuillmereDriverSDK.h"
#include "agent/pages/devices/AppSwitching.h"

using namespace quill;
using namespace quill::pages;
using namespace quill::test;

// Checks, without a window, how an application switch reaches the devices. The first two tests
// call plain logic: the rule that says whether an activation pushes, and the mapping from a pen
// button's function to an eraser mode command. The ProfilePush tests then call
// PushApplicationProfiles with a tablet whose settings they fill in by hand, and read the result
// from two places: the reports and commands the fake driver recorded, and the mouse notifications
// the fixture collected. Settings must be in place before the push, and both records must be
// emptied between two pushes in one test.
TEST(ApplicationSwitchRule, ListedAppsAlwaysPushAndOnlyTheFirstUnlistedOneInARowDoes)
{
    const QStringList list = {QStringLiteral("/Applications/Paint.app"), QStringLiteral("/Applications/Ink.app")};
    struct Step
    {
        const char *path;
        bool unchanged;
        bool pushes;
        int index;
    };
    // The steps share one rule object, so their order matters: the second Mail.app does not push
    // only because paint.app before it was already the first unlisted one after Ink.app.
    const Step steps[] = {
        {"/Applications/Paint.app", false, true, 0},
        {"/Applications/Paint.app", true, false, 0},   // the same application again
        {"/Applications/Mail.app", false, true, -1},   // first unlisted: the profile for all others
        {"/Applications/Notes.app", false, false, -1}, // still in force
        {"/Applications/Ink.app", false, true, 1},     // listed: re-arms
        {"/Applications/paint.app", false, true, -1},  // case differs: unlisted, first after a listed one
        {"/Applications/Mail.app", false, false, -1},
    };
    ApplicationSwitchRule rule;
    for (const Step &s : steps) {
        // 99 is neither a list position nor -1, so the check below also proves that the index is
        // written when nothing is pushed.
        int index = 99;
        EXPECT_EQ(rule.Activated(QLatin1String(s.path), s.unchanged, list, &index), s.pushes) << s.path;
        EXPECT_EQ(index, s.index) << s.path;
    }
}

// The large pen (0) counts from 16 and the thin pen (1) from 32. Function 7 adds 1, the mouse
// clicks add 2, and other functions add nothing: pen 1 with function 104 gives 32 + 2 = 34. 100
// and 107 lie just outside the clicks and pin the limits of that range.
TEST(EraserModeCommand, EraseAndMouseClicksHaveTheirOwnModes)
{
    const struct
    {
        int pen;
        int16_t function;
        int command;
    } rows[] = {{0, 7, 17}, {0, 103, 18}, {0, 101, 18}, {0, 106, 18}, {0, 107, 16}, {0, 0, 16},
                {1, 7, 33}, {1, 104, 34}, {1, 100, 32}};
    for (const auto &r : rows)
        EXPECT_EQ(EraserModeCommand(r.pen, r.function), r.command) << r.pen << " " << r.function;
}

namespace {

// Gives the base fixture's tablet the least a push needs: a device type, a settings tree and an
// entry in its device list. Without the settings tree the push would skip it.
class ProfilePush : public TabletTest
{
protected:
    QList<QVariantMap> mouseEvents;
    int observer = 0;

    void SetUp() override
    {
        TabletTest::SetUp();
        // The callback captures this and appends to mouseEvents, so it must be removed before the
        // fixture goes.
        observer = driver.center.addObserver(QLatin1String(devicelink::kPostMouseData), QString(),
                                             [this](const platform::Notification &n) { mouseEvents << n.userInfo; });
        tablet->m_DeviceAttributes.TabletType = 0x12;
        tablet->m_DeviceAttributes.DeviceType[1] = 0x12;
        tablet->m_pDevicesXMLData = std::make_unique<tagDevicesXMLData>();
        tablet->m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
        auto *summary = new tagDeviceInfo;
        summary->DevType = 0x12;
        putText(summary->MacAddr, sizeof summary->MacAddr, kKey);
        tablet->m_DeviceList << summary;
    }
    void TearDown() override
    {
        // Removed first, while the driver's center and this fixture are both still whole.
        driver.center.removeObserver(observer);
        TabletTest::TearDown();
    }

    tagTablet_XMLData &settings() { return *tablet->m_pDevicesXMLData->pTabletData; }

    // The flags in the order they were posted, large pen before thin pen; a notification without
    // the key would show as 0.
    QList<int> mouseFlags() const
    {
        QList<int> out;
        for (const QVariantMap &m : mouseEvents)
            out << m.value(QStringLiteral("MouseFlag")).toInt();
        return out;
    }
};

} // namespace

TEST_F(ProfilePush, TheApplicationsOwnProfileGoesToTheTabletWithItsLightAndEraserModes)
{
    auto own = std::make_shared<tagAppTabletConfigNode>();
    own->ColorId = 2;
    own->ColorBright = 3;
    own->LargePen.PenBtn[0].Key.Actid = 7;
    own->ThinPen.PenBtn[0].Key.Actid = 103;
    settings().AppConfigs.insert(QStringLiteral("/Applications/Paint.app"), own);
    // A different colour in the fallback profile, so that a push that took the wrong profile would
    // show in the light report.
    settings().CommonAppConfig.ColorId = 5;

    PushApplicationProfiles(QStringLiteral("/Applications/Paint.app"), {tablet.get()}, {});
    EXPECT_EQ(driver.commandsOf("tbF$").size(), 2);
    // Large pen: function 7 gives 16 + 1 = 17. Thin pen: function 103 gives 32 + 2 = 34.
    EXPECT_EQ(mouseFlags(), (QList<int>{17, 34}));
    const QList<SentReport> reports = sentReports(driver);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].report, report32("02 B4 01 01 00 00 00 00 FE"));

    // Another application falls back to this device's profile for all others.
    driver.clear();
    // Clearing the driver leaves this list alone; without this line the flags below would read 17,
    // 34, 16, 32.
    mouseEvents.clear();
    settings().CommonAppConfig.ColorBright = 3;
    PushApplicationProfiles(QStringLiteral("/Applications/Mail.app"), {tablet.get()}, {});
    // The fallback profile has no eraser or click on its first buttons, so each pen gets its base
    // mode, which also takes back the 17 and 34 of the push before.
    EXPECT_EQ(mouseFlags(), (QList<int>{16, 32}));
    ASSERT_EQ(sentReports(driver).size(), 1);
    EXPECT_EQ(sentReports(driver)[0].report, report32("02 B4 01 01 00 00 FF 55 00"));
}

// The light goes off only when the orientation and the switch are both set. The second half clears
// the switch alone and leaves the display rotated, and the light comes back.
TEST_F(ProfilePush, ARotatedPenDisplayWithItsRotateSwitchOnGetsItsLightOff)
{
    tablet->m_DeviceAttributes.TabletType = 0x30;
    tablet->m_DeviceAttributes.DeviceType[1] = 0x30;
    settings().CommonAppConfig.ColorId = 3;
    settings().CommonAppConfig.ColorBright = 2;
    settings().TabletConfig.Orientation = 1;
    settings().TabletConfig.RotateDisableKey = 1;
    PushApplicationProfiles(QString(), {tablet.get()}, {});
    ASSERT_EQ(sentReports(driver).size(), 1);
    EXPECT_EQ(sentReports(driver)[0].report, report32("02 B4 01 01 00 00 00 00 00"));

    // Colour and level outside the table: colour 0 at the medium level.
    driver.clear();
    settings().TabletConfig.RotateDisableKey = 0;
    settings().CommonAppConfig.ColorId = 12;
    settings().CommonAppConfig.ColorBright = -1;
    PushApplicationProfiles(QString(), {tablet.get()}, {});
    ASSERT_EQ(sentReports(driver).size(), 1);
    EXPECT_EQ(sentReports(driver)[0].report, report32("02 B4 01 01 00 00 96 4D 2F"));
}

// The bare tablet stands first in the list, so a push that stopped at it instead of skipping it
// would send nothing to the other tablet or the remote.
TEST_F(ProfilePush, ADeviceWithoutSettingsIsSkippedAndTheOthersAndTheRemotesStillGetTheirs)
{
    CTablet bare;
    bare.m_DeviceAttributes.TabletType = 0x12;
    bare.m_nPid = kProductId;
    auto remote = std::make_shared<tagRemote_XMLData>();
    const uint8_t address[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(remote->mac, address, 6);
    // The mode counts from 1, so 2 selects Rings[1], the only ring filled in here.
    remote->CommonAppConfig.wid = 2;
    remote->CommonAppConfig.Rings[1].color = 2;
    remote->CommonAppConfig.Rings[1].colorbright = 3;
    remote->CommonAppConfig.Rings[1].speed = 4;
    // The 0 paired with the remote below is a slot in this array: the push finds there the tablet
    // object that serves the remote.
    CGlobalData::TabletArray[0] = tablet.get();

    PushApplicationProfiles(QStringLiteral("/Applications/Mail.app"), {&bare, tablet.get()}, {{remote.get(), 0}});
    // Emptied before the first assertion that can leave the test, so the global array never keeps
    // a pointer to the fixture's tablet.
    CGlobalData::TabletArray[0] = nullptr;

    const QList<SentReport> reports = sentReports(driver);
    ASSERT_GE(reports.size(), 3);
    EXPECT_EQ(reports[0].report.left(4), hex("02 B4 01 01")); // the tablet's light
    // The remote on its second dial mode, colour 2 at level 3: (0, 28, 254), then speed, then labels.
    EXPECT_EQ(reports[1].report.left(9), hex("02 B4 01 01 00 00 00 1C FE"));
    // The remote's own address travels in bytes 10 to 15 of the report.
    EXPECT_EQ(reports[1].report.mid(10, 6), QByteArray(reinterpret_cast<const char *>(address), 6));
    // The tablet object now points into the remote's settings themselves, not at a copy.
    EXPECT_EQ(tablet->m_pRemoteAppConfig.load(), &remote->CommonAppConfig);
    // Ring, 10 ms, speed, 10 ms, labels: each gap after one more command.
    QList<int> gapsAfter;
    // The sleeper notes how many commands had gone out before each pause; only pauses of this
    // exact length count here.
    for (const RecordingSleeper::Entry &e : pauses.pauses)
        if (e.us == devicelink::kRemoteProfileGapUs)
            gapsAfter << e.commandsBefore;
    ASSERT_EQ(gapsAfter.size(), 2);
    // Exactly one command, the speed, lies between the two gaps.
    EXPECT_EQ(gapsAfter[1], gapsAfter[0] + 1);
}
