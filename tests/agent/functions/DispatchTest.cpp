// The executor's analysis and action steps: which profile acts, which key
// slot a key is, when the tip counts as pressed, what pen buttons run, and
// what goes back to the windows.

#include "ExecutorFixture.h"

#include <QFileInfo>
#include <QList>
#include <QSignalSpy>

#include <functional>

namespace quill::test {
namespace {

// Reports go in through run() and the functions they play are read back from the sink. Each
// function gets its own text, such as "common key 0", so the recorded calls tell which profile and
// which slot acted.
class Dispatch : public ExecutorFixture
{
protected:
    using Notification = platform::Notification;

    Dispatch()
    {
        // Slots 0 and 7 are the two ends of an eight-key tablet, so a key index that was turned,
        // or wrongly left as it was, shows up as the other text.
        putKey(tablet().CommonAppConfig.Keys[0], 2, 5, "common key 0");
        putKey(tablet().CommonAppConfig.Keys[7], 2, 5, "common key 7");
    }

    // The position is fixed, so only the buttons vary. In mask, 0x01 is the tip and 0x02 button 1;
    // down tells whether the buttons in the mask went down or came up. The flags that pen() set
    // are replaced.
    static TabletDataEX penWithButtons(uint8_t status, uint32_t pressure, uint8_t mask, uint8_t down)
    {
        TabletDataEX r = pen(status, 4000, 4000, pressure, mask, down);
        r.wFlags = 0x09;
        return r;
    }

    QList<Notification> mouseCommands() const
    {
        QList<Notification> out;
        // Other notifications go through the same center, so only those with this name count as
        // commands.
        for (const platform::Notification &n : center.posted)
            if (n.name == QLatin1String("OnPostMouseDataToDriver"))
                out << n;
        return out;
    }
};

TEST_F(Dispatch, WithTheAgentInFrontTheSettingsApplicationsProfileActs)
{
    putKey(addProfile(QStringLiteral("/usr/bin/gimp")).Keys[0], 2, 6, "gimp key 0");
    // Puts the test program itself in front, by its full path, which is how the agent's own window
    // is recognised here.
    front(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
          QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    action.setUIApp(QStringLiteral("/usr/bin/gimp"));
    run(key(1, true));
    run(key(1, false));
    // This application has no profile, so the third press must fall back to the common one.
    action.setUIApp(QStringLiteral("/usr/bin/inkscape"));
    run(key(1, true));

    EXPECT_EQ(sink.keys, (QList<KeyCall>{{2, 6, "gimp key 0", true, false},
                                         {2, 6, "gimp key 0", false, false},
                                         {2, 5, "common key 0", true, false}}));
}

TEST_F(Dispatch, AReleaseActsOnTheProfileOfItsPress)
{
    putKey(addProfile(QStringLiteral("/usr/bin/gimp")).Keys[0], 2, 6, "gimp key 0");
    front(QStringLiteral("/usr/bin/gimp"));
    const tagMultiDriverData down = run(key(1, true));
    // This application has no profile of its own. If the release looked its profile up afresh, it
    // would play "common key 0" and leave the gimp function held.
    front(QStringLiteral("/usr/bin/krita"));
    const tagMultiDriverData up = run(key(1, false));

    EXPECT_EQ(down.nKeyIndex, 0);
    EXPECT_EQ(down.bKeyDown, 1);
    EXPECT_EQ(up.bKeyDown, 0);
    EXPECT_EQ(sink.keys, (QList<KeyCall>{{2, 6, "gimp key 0", true, false}, {2, 6, "gimp key 0", false, false}}));
}

TEST_F(Dispatch, KeyIndexesAreTurnedWithTheTabletAndBoundByTheKeyCount)
{
    struct Case
    {
        int orientation;
        int keyCount;
        int keyNumber;
        int slot; // -1: ignored
    };
    // Orientations 2 and 3 count from the other end: of 8 keys, number 1 becomes slot 8 - 1 = 7
    // and number 8 becomes slot 0. Orientations 0 and 1 keep the order. A number above the key
    // count is ignored in either direction; turned, 5 of 3 would give the slot -2. With a count of
    // 0 no key is valid.
    const Case cases[] = {
        {0, 8, 1, 0},  {2, 8, 1, 7},  {3, 8, 8, 0},  {1, 8, 1, 0},
        {0, 3, 5, -1}, {2, 3, 5, -1}, {0, 40, 21, -1}, {2, 0, 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " " << c.keyCount << " " << c.keyNumber);
        sink.keys.clear();
        tablet().TabletConfig.Orientation = int16_t(c.orientation);
        tablet().TabletConfig.DeviceKeyNum = int16_t(c.keyCount);
        TabletDataEX r;
        r.wFlags = 0x02;
        // Numbers are filled in only up to 20. For 21 the report says that keys changed but names
        // none, which must also play nothing, even with a key count of 40.
        if (c.keyNumber <= 20)
            r.KeyData.CurKey[c.keyNumber - 1] = 1;
        run(r);
        if (c.slot < 0) {
            EXPECT_TRUE(sink.keys.isEmpty());
        } else {
            ASSERT_EQ(sink.keys.size(), 1);
            // The expected text is read from the slot itself. Slots 0 and 7 hold different texts,
            // so the wrong slot cannot pass.
            EXPECT_EQ(sink.keys[0].data, QString::fromUtf8(tablet().CommonAppConfig.Keys[c.slot].data));
        }
        // Let go of, so that the next case's press finds nothing held.
        if (c.keyNumber <= 20)
            run(key(c.keyNumber, false));
    }
}

// The steps build on each other, because whether the tip counts as pressed is carried from report
// to report. In the result bBtnMask names the buttons that changed, and the single bBtnDown
// applies to all of them, so a press and a release cannot share one report.
TEST_F(Dispatch, TheTipGoesDownOnlyWithPressure)
{
    // A touch that never gives pressure: neither press nor release.
    tagMultiDriverData d = run(penWithButtons(0xA1, 0, 0x01, 1));
    EXPECT_EQ(d.bBtnMask, 0);
    d = run(penWithButtons(0xA0, 0, 0x01, 0));
    EXPECT_EQ(d.bBtnMask, 0);

    // A touch whose pressure comes a report later: the press comes with it.
    d = run(penWithButtons(0xA1, 0, 0x01, 1));
    EXPECT_EQ(d.bBtnMask, 0);
    d = run(penWithButtons(0xA1, 0, 0x00, 0));
    EXPECT_EQ(d.bBtnMask, 0);
    // The mask is empty here; the pressure alone brings out the tip press that was held back.
    d = run(penWithButtons(0xA1, 300, 0x00, 0));
    EXPECT_EQ(d.bBtnMask, 1);
    EXPECT_EQ(d.bBtnDown, 1);
    d = run(penWithButtons(0xA0, 0, 0x01, 0));
    // The same release was dropped in the first part of the test. It passes now because a press
    // went out before it.
    EXPECT_EQ(d.bBtnMask, 1);
    EXPECT_EQ(d.bBtnDown, 0);

    // A barrel button pressed with a tip that has no pressure yet stays a press.
    d = run(penWithButtons(0xA3, 0, 0x03, 1));
    EXPECT_EQ(d.bBtnMask, 2);
    EXPECT_EQ(d.bBtnDown, 1);
    // Let go of in the report whose pressure presses the tip, it stays a
    // release (else its function would go down again and stay); the tip
    // goes down with the next report.
    d = run(penWithButtons(0xA1, 300, 0x02, 0));
    EXPECT_EQ(d.bBtnMask, 2);
    EXPECT_EQ(d.bBtnDown, 0);
    // Nothing changed in this report, yet it delivers the tip press that had to wait for the
    // button's release.
    d = run(penWithButtons(0xA1, 300, 0x00, 0));
    EXPECT_EQ(d.bBtnMask, 1);
    EXPECT_EQ(d.bBtnDown, 1);
}

TEST_F(Dispatch, HoverClickClicksWhileTheTipTouches)
{
    tagPenNode &large = tablet().CommonAppConfig.LargePen;
    large.HoverClick = 1;
    putKey(large.PenBtn[1].Key, 1, 1, "left click");
    // With hover click on, the button alone plays nothing; it only arms the click that the tip
    // then fires. The tip coming up ends the click, so the button's own release adds no further
    // call.
    run(penWithButtons(0xA2, 0, 0x02, 1));   // button 1 down, hovering
    EXPECT_TRUE(sink.keys.isEmpty());
    run(penWithButtons(0xA3, 500, 0x01, 1)); // tip down
    run(penWithButtons(0xA2, 0, 0x01, 0));   // tip up
    run(penWithButtons(0xA0, 0, 0x02, 0));   // button 1 up
    EXPECT_EQ(sink.keys, (QList<KeyCall>{{1, 1, "left click", true, false}, {1, 1, "left click", false, false}}));
}

TEST_F(Dispatch, PenButtonsRunTheirFunctionsUnlessSwitchedOff)
{
    putKey(tablet().CommonAppConfig.LargePen.PenBtn[1].Key, 2, 9, "large button");
    putKey(tablet().CommonAppConfig.ThinPen.PenBtn[1].Key, 2, 9, "thin button");
    tablet().TabletConfig.ThinPen_DisablePenButtons = 1;
    // Status 0x22 belongs to the thin pen and 0xA2 to the large one. Only the thin pen's buttons
    // are switched off, so of these four reports just the last two play.
    run(penWithButtons(0x22, 0, 0x02, 1));
    run(penWithButtons(0x20, 0, 0x02, 0));
    run(penWithButtons(0xA2, 0, 0x02, 1));
    run(penWithButtons(0xA0, 0, 0x02, 0));
    EXPECT_EQ(sink.keys, (QList<KeyCall>{{2, 9, "large button", true, false}, {2, 9, "large button", false, false}}));

    // A turned pen display with its keys locked runs neither buttons nor keys.
    sink.keys.clear();
    summary.DevType = 0x30;
    identity.TabletType = 48;
    tablet().TabletConfig.fKX = tablet().TabletConfig.fKY = 1;
    // The lock takes effect only together with a turned orientation, which is why the same key
    // plays again once the orientation is back to 0.
    tablet().TabletConfig.RotateDisableKey = 1;
    tablet().TabletConfig.Orientation = 1;
    run(penWithButtons(0xA2, 0, 0x02, 1));
    run(key(1, true));
    EXPECT_TRUE(sink.keys.isEmpty());
    tablet().TabletConfig.Orientation = 0;
    run(key(1, true));
    // One call, not two or three: the press made while locked was never played, so it left nothing
    // held that would have to come up first.
    EXPECT_EQ(sink.keys.size(), 1);
}

// Whatever happens between a key's or button's press and its release, the
// release plays the release of the function the press played, and nothing
// stays held; a report that changes several keys plays every change,
// releases first.
TEST_F(Dispatch, EveryPressComesUpWithTheFunctionItPlayed)
{
    putKey(tablet().CommonAppConfig.Keys[2], 2, 5, "key 3");
    putKey(tablet().CommonAppConfig.Keys[3], 2, 5, "key 4");
    putKey(tablet().CommonAppConfig.LargePen.PenBtn[0].Key, 2, 9, "eraser end");
    putKey(tablet().CommonAppConfig.LargePen.PenBtn[1].Key, 2, 9, "button 1");
    // These are copies, taken before the first case changes anything, and each case starts by
    // putting them back.
    const tagTabletConfig config = tablet().TabletConfig;
    const tagDeviceAttributes tabletIdentity = identity;
    const tagDeviceInfo tabletSummary = summary;
    auto penDisplay = [&] {
        summary.DevType = 0x30;
        identity.TabletType = 48;
        tablet().TabletConfig.fKX = tablet().TabletConfig.fKY = 1;
    };
    // Builds one report from the keys held before and after it, numbered from 1. Several keys can
    // change at once this way, which key() with its single number does not express.
    auto keys = [](std::initializer_list<int> before, std::initializer_list<int> after) {
        TabletDataEX r;
        r.wFlags = 0x02;
        for (int k : before)
            r.KeyData.PreKey[k - 1] = 1;
        for (int k : after)
            r.KeyData.CurKey[k - 1] = 1;
        return r;
    };
    const KeyCall key3Down{2, 5, "key 3", true, false}, key3Up{2, 5, "key 3", false, false};
    const KeyCall key4Down{2, 5, "key 4", true, false}, key4Up{2, 5, "key 4", false, false};
    const KeyCall buttonDown{2, 9, "button 1", true, false}, buttonUp{2, 9, "button 1", false, false};
    // A case runs in the order of its fields: before sets up the device, press is sent, between
    // changes something, release is sent. The callbacks run inside the loop, not while the table
    // is built.
    struct Case
    {
        const char *name;
        std::function<void()> before;   // the device as the press finds it
        QList<TabletDataEX> press;
        std::function<void()> between;
        QList<TabletDataEX> release;
        QList<KeyCall> played;
    };
    // In a mixed report the releases come first: going from keys 3 and 4 to key 1 gives key 3 up,
    // key 4 up, then key 1 down. When a key is pressed twice with no release between, the second
    // press first plays the missing release, so the calls alternate down, up, down, up. After
    // LetGoOfDevice the release has already been played, and the report that follows must not
    // repeat it.
    const Case cases[] = {
        {"a finger slides from key 3 to key 4 within one report", [] {}, {keys({}, {3})}, [] {},
         {keys({3}, {4}), keys({4}, {})}, {key3Down, key3Up, key4Down, key4Up}},
        {"two keys let go of and one pressed in one report", [] {}, {keys({}, {3, 4})}, [] {},
         {keys({3, 4}, {1}), keys({1}, {})},
         {key3Down, key4Down, key3Up, key4Up, {2, 5, "common key 0", true, false},
          {2, 5, "common key 0", false, false}}},
        {"the express keys switched off", [] {}, {key(3, true)}, [&] { tablet().TabletConfig.DisableQuickKey = 1; },
         {key(3, false)}, {key3Down, key3Up}},
        {"a key pressed while switched off and let go of after", [&] { tablet().TabletConfig.DisableQuickKey = 1; },
         {key(3, true)}, [&] { tablet().TabletConfig.DisableQuickKey = 0; }, {key(3, false)}, {}},
        {"the key assigned anew", [] {}, {key(3, true)},
         [&] { putKey(tablet().CommonAppConfig.Keys[2], 2, 5, "key 3 anew"); }, {key(3, false)}, {key3Down, key3Up}},
        {"the pen display turned", penDisplay, {key(3, true)}, [&] { tablet().TabletConfig.Orientation = 2; },
         {key(3, false)}, {key3Down, key3Up}},
        {"the pen display turned with its keys locked while turned",
         [&] {
             penDisplay();
             tablet().TabletConfig.RotateDisableKey = 1;
         },
         {key(3, true)}, [&] { tablet().TabletConfig.Orientation = 1; }, {key(3, false)}, {key3Down, key3Up}},
        {"the device left", [] {}, {key(3, true)}, [&] { action.LetGoOfDevice(0); }, {key(3, false)},
         {key3Down, key3Up}},
        {"a press whose release was lost", [] {}, {key(3, true), key(3, true)}, [] {}, {key(3, false)},
         {key3Down, key3Up, key3Down, key3Up}},
        {"the pen's buttons switched off", [] {}, {penWithButtons(0xA2, 0, 0x02, 1)},
         [&] { tablet().TabletConfig.LargePen_DisablePenButtons = 1; }, {penWithButtons(0xA0, 0, 0x02, 0)},
         {buttonDown, buttonUp}},
        {"a pen button of a pen display turned with its keys locked",
         [&] {
             penDisplay();
             tablet().TabletConfig.RotateDisableKey = 1;
         },
         {penWithButtons(0xA2, 0, 0x02, 1)}, [&] { tablet().TabletConfig.Orientation = 2; },
         {penWithButtons(0xA0, 0, 0x02, 0)}, {buttonDown, buttonUp}},
        {"a pen button whose release the mapping cannot place", [] {}, {penWithButtons(0xA2, 0, 0x02, 1)},
         [&] { tablet().TabletConfig.TW = 0; }, {penWithButtons(0xA0, 0, 0x02, 0)}, {buttonDown, buttonUp}},
        {"the eraser end let go of as the pen leaves", [] {}, {penWithButtons(0xE1, 500, 0x01, 1)}, [] {},
         {penWithButtons(0xC0, 0, 0x01, 0)}, {{2, 9, "eraser end", true, false}, {2, 9, "eraser end", false, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tablet().TabletConfig = config;
        identity = tabletIdentity;
        summary = tabletSummary;
        // One case assigns this key anew, and the profile's keys are not part of the configuration
        // restored above, so it is set again here.
        putKey(tablet().CommonAppConfig.Keys[2], 2, 5, "key 3");
        c.before();
        sink.keys.clear();
        for (const TabletDataEX &r : c.press)
            run(r);
        c.between();
        for (const TabletDataEX &r : c.release)
            run(r);
        EXPECT_EQ(sink.keys, c.played);
        // An empty list is also what the next case relies on; a press left over would add its
        // release to that case's calls.
        EXPECT_TRUE(action.HeldPresses().isEmpty());
    }
}

// Hover click: a mouse click the tip fired comes up with the tip, also when
// the pen's buttons were switched off meanwhile.
TEST_F(Dispatch, AClickTheTipFiredComesUpWithTheTipWhateverWasSwitchedOff)
{
    tagPenNode &large = tablet().CommonAppConfig.LargePen;
    large.HoverClick = 1;
    putKey(large.PenBtn[1].Key, 1, 1, "left click");
    run(penWithButtons(0xA2, 0, 0x02, 1));   // button 1 down, hovering
    run(penWithButtons(0xA3, 500, 0x01, 1)); // tip down: the click
    // Two changes fall between the click's press and its release: the buttons are switched off and
    // the button gets another function. The release must still play "left click", so it has to
    // come from what the press stored, not from the current settings.
    tablet().TabletConfig.LargePen_DisablePenButtons = 1;
    putKey(large.PenBtn[1].Key, 2, 9, "assigned anew");
    run(penWithButtons(0xA2, 0, 0x01, 0));   // tip up
    run(penWithButtons(0xA0, 0, 0x02, 0));   // button 1 up
    EXPECT_EQ(sink.keys, (QList<KeyCall>{{1, 1, "left click", true, false}, {1, 1, "left click", false, false}}));
    EXPECT_TRUE(action.HeldPresses().isEmpty());
    // The armed button is forgotten as well, though its own release arrives with the pen's buttons
    // switched off.
    EXPECT_TRUE(action.m_HeldButtons.isEmpty());
}

TEST_F(Dispatch, AnApplicationWithItsOwnProfileSendsTheEraserModeOnce)
{
    tagAppTabletConfigNode &gimp = addProfile(QStringLiteral("/usr/bin/gimp"));
    gimp.LargePen.PenBtn[0].Key.Actid = 103;
    // A first report with no profiled application in front sends nothing, so the one command
    // counted below comes from the switch to gimp.
    run(pen(0xA0, 100, 100));
    front(QStringLiteral("/usr/bin/gimp"));
    run(pen(0xA0, 100, 100));
    // The same application is still in front, so this report must not send the mode a second time.
    run(pen(0xA0, 110, 100));
    front(QStringLiteral("/usr/bin/inkscape")); // no profile of its own: nothing sent
    run(pen(0xA0, 100, 100));

    const QList<Notification> sent = mouseCommands();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].userInfo.value(QStringLiteral("MouseFlag")).toString(), QStringLiteral("18"));
    // The product number travels as decimal text: 0x5201 becomes "20993".
    EXPECT_EQ(sent[0].userInfo.value(QStringLiteral("ProductID")).toString(), QString::number(0x5201));
}

TEST_F(Dispatch, StatusRepliesGoBackAsActionMessages)
{
    QSignalSpy spy(&action, &CAction::PostActionMsg);
    action.m_nTabletId = 3;
    struct Case
    {
        uint16_t kind;
        int16_t value2;
        int message; // 0: none
    };
    // For kind 8 the second value picks the message, 801 for 0 and 802 for 1. Kind 1 reports only
    // when that value is 0, and kind 16 not at all, so five replies give three messages. The first
    // value, 57, is passed on as it is.
    const Case cases[] = {{8, 0, 801}, {8, 1, 802}, {1, 0, 803}, {1, 1, 0}, {16, 0, 0}};
    for (const Case &c : cases) {
        TabletDataEX r;
        r.wFlags = 0x10;
        r.nReplyKind = c.kind;
        r.nReplyValue1 = 57;
        r.nReplyValue2 = c.value2;
        run(r);
    }
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy[0], (QVariantList{3, 801, 57}));
    EXPECT_EQ(spy[1], (QVariantList{3, 802, 57}));
    EXPECT_EQ(spy[2], (QVariantList{3, 803, 57}));
}

TEST_F(Dispatch, ARemotesKeysDialAndRepliesReachTheirSteps)
{
    summary.DevType = 0x20;
    auto remote = std::make_shared<tagRemote_XMLData>();
    // The remote is found by comparing this address with the DevKey of the report, so both must
    // hold the same text.
    std::strcpy(remote->MacAddr, "M0a0b0c0d0e0f");
    settings->RemoteDataList.append(remote);
    // Registers the pointer type with Qt's meta-type system, so that the spy can record this
    // signal argument.
    qRegisterMetaType<tagRemote_XMLData *>();
    QSignalSpy spy(&action, &CAction::PostRemoteOtherData);

    TabletDataEX r;
    std::strcpy(r.DevKey, "M0a0b0c0d0e0f");
    // One report may carry several things at once. 0x02 stands for keys, 0x04 for the dial and
    // 0x20 marks it as a remote's, so this one has to reach both the key step and the dial step.
    r.wFlags = 0x02 | 0x04 | 0x20;
    r.KeyData.CurKey[2] = 1;
    r.nRingIndex = 1;
    r.nRingDir = -1;
    const tagMultiDriverData d = run(r);
    EXPECT_EQ(d.nRingId, 1);
    EXPECT_EQ(d.nRingDir, -1);
    ASSERT_EQ(sink.remoteKeys.size(), 1);
    // The sink gets the very record in the settings, not a copy of it.
    EXPECT_EQ(sink.remoteKeys[0].second, remote.get());
    EXPECT_EQ(sink.remoteKeys[0].first.KeyData.CurKey[2], 1);
    EXPECT_EQ(sink.remoteRings.size(), 1);

    // The report is used again and still holds the old key and dial values; the flags decide which
    // parts count, and now they name a reply.
    r.wFlags = 0x10 | 0x20;
    r.nReplyKind = 8;
    r.nReplyValue1 = 90;
    r.nReplyValue2 = 1;
    run(r);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].value<tagRemote_XMLData *>(), remote.get());
    EXPECT_EQ(spy[0][1].value<short>(), 8);
    EXPECT_EQ(spy[0][2].toInt(), 90);
    EXPECT_EQ(spy[0][3].toInt(), 1);

    // Another remote's key is nobody's.
    sink.remoteKeys.clear();
    // No record has this address, so the key must be dropped and not given to the remote that is
    // known.
    std::strcpy(r.DevKey, "M111111111111");
    r.wFlags = 0x02 | 0x20;
    run(r);
    EXPECT_TRUE(sink.remoteKeys.isEmpty());
}

TEST_F(Dispatch, AForgottenDeviceLeavesNoProfileBehind)
{
    run(key(1, true));
    ASSERT_NE(action.m_pCurTabletKeyAppConfig, nullptr);
    // The press above left the executor holding a profile of this device. Both current profiles
    // must be cleared here, or the next release would act on settings of a device that is gone.
    action.ForgetDevice(settings.get());
    EXPECT_EQ(action.m_pCurTabletAppConfig, nullptr);
    EXPECT_EQ(action.m_pCurTabletKeyAppConfig, nullptr);

    // An application profile the executor holds outlives its removal from
    // the table.
    putKey(addProfile(QStringLiteral("/usr/bin/gimp")).Keys[0], 2, 6, "gimp key 0");
    front(QStringLiteral("/usr/bin/gimp"));
    run(key(1, true));
    // Takes the profile out of the table while its key is still down. The release below still
    // needs the profile's key, so the executor must keep its own hold on it.
    tablet().AppConfigs.clear();
    sink.keys.clear();
    run(key(1, false));
    EXPECT_EQ(sink.keys, (QList<KeyCall>{{2, 6, "gimp key 0", false, false}}));
}

} // namespace
} // namespace quill::test
