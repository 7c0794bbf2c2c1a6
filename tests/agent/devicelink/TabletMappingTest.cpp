// The device's part of the display mapping: dialogpos.ini, the pen display's
// screen and work area, and the work area drawn with the pen.

#include "TabletFixture.h"

#include "agent/functions/MyLrc.h"
#include "common/Bytes.h"
#include "support/ProcessStateGuard.h"

#include <QSignalSpy>

using namespace quill;
using namespace quill::test;

namespace {

// Drives CTablet's mapping code on a device of 800 x 500 with a resolution of 5080 and reads the
// results back from its TabletConfig, from dialogpos.ini or from its signals. Each test sets its
// inputs through config() and the global screen tables, calls one step of the device, and
// compares. The number of screens in CGlobalData is an input too, since the saved mappings are
// kept per screen count. The process state guard puts the global tables back, so a test may fill
// them freely.
class TabletMapping : public TabletTest
{
protected:
    // The base SetUp comes first because it creates the tablet that the following lines fill in.
    // The expected numbers in the tests below are derived from this size and resolution, so
    // changing either one changes them.
    void SetUp() override
    {
        TabletTest::SetUp();
        putText(tablet->m_DeviceInfo.MacAddr, sizeof tablet->m_DeviceInfo.MacAddr, kKey);
        tablet->m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
        tablet->m_DeviceAttributes.Width = 800;
        tablet->m_DeviceAttributes.Height = 500;
        tablet->m_DeviceAttributes.LDPI = 5080;
        tablet->m_DeviceAttributes.TabletType = 0x30;
    }

    // Refers into pTabletData, so it must not be called once a test has reset that pointer.
    tagTabletConfig &config() { return tablet->m_pDevicesXMLData->pTabletData->TabletConfig; }

    // The screen tables and device slots a test sets go back when it ends.
    ProcessStateGuard processState;

    // A record that counts as a tip press. The tests below turn it into one that does not by
    // changing a single field, the button mask or the flags. The coordinates are raw pen units,
    // which the device converts with its resolution.
    static TabletDataEX tap(uint32_t x, uint32_t y)
    {
        TabletDataEX r;
        r.wFlags = 0x09;
        r.bBtnMask = 1;
        r.bBtnDown = 1;
        r.nX = x;
        r.nY = y;
        return r;
    }

    QByteArray dialogPos() const { return readFile(CTablet::DialogPosPath()); }
};

} // namespace

TEST_F(TabletMapping, ANewFileStartsWithTheDevicesGroup)
{
    // Without the device's data the save only creates the file with its group header: the
    // comparison covers the whole content, and none of the four numbers is in it.
    tablet->m_pDevicesXMLData->pTabletData.reset();
    tablet->SaveCustomVirtualWorkArea(1, 2, 3, 4);
    EXPECT_EQ(dialogPos(), QByteArray("[") + kKey + "]");
    EXPECT_EQ(CTablet::DialogPosPath(), env.home() + QStringLiteral("/.Quillmere/dialogpos.ini"));
}

TEST_F(TabletMapping, TheLastMappingIsKeptPerDeviceAndScreenCount)
{
    // Nothing is read from a file that does not exist.
    CGlobalData::ScreenNum = 2;
    // The 7 is a marker: a load that wrote zeros for the missing file would wipe it out.
    config().SX = 7;
    tablet->LoadLastScreemMapping(QString::fromLatin1(kKey));
    EXPECT_EQ(config().SX, 7);

    auto setArea = [&](int16_t x, int16_t y, int16_t w, int16_t h, int16_t n) {
        config().SX = x;
        config().SY = y;
        config().SW = w;
        config().SH = h;
        config().ScreenId = n;
    };
    setArea(1920, 0, 1280, 1024, 2);
    tablet->SaveLastScreenMapping();
    EXPECT_TRUE(dialogPos().startsWith(QByteArray("[") + kKey + "]"));
    CGlobalData::ScreenNum = 1;
    setArea(0, 0, 1920, 1080, 1);
    tablet->SaveLastScreenMapping();

    CGlobalData::ScreenNum = 2;
    // The nines overwrite the values still in memory, so what is checked next can only have come
    // from the file.
    setArea(9, 9, 9, 9, 9);
    tablet->LoadLastScreemMapping(QString::fromLatin1(kKey));
    EXPECT_EQ(config().SX, 1920);
    EXPECT_EQ(config().SW, 1280);
    EXPECT_EQ(config().SH, 1024);
    EXPECT_EQ(config().ScreenId, 2);
    CGlobalData::ScreenNum = 1;
    tablet->LoadLastScreemMapping(QString::fromLatin1(kKey));
    EXPECT_EQ(config().SW, 1920);
    EXPECT_EQ(config().ScreenId, 1);

    // Another device's group is its own; a screen count never written reads zeros.
    tablet->LoadLastScreemMapping(QStringLiteral("M000000000001"));
    // Here the file exists but lacks the keys, so zeros replace the 1920 loaded before, unlike the
    // missing file above, which left the configuration alone.
    EXPECT_EQ(config().SW, 0);
    EXPECT_EQ(config().ScreenId, 0);
    QSettings file(CTablet::DialogPosPath(), QSettings::IniFormat);
    // The screen count is the front of the key name, so the mappings for one and two screens lie
    // side by side in the device's group.
    EXPECT_EQ(file.value(QStringLiteral("%1/2DeskScreenX").arg(QLatin1String(kKey))).toInt(), 1920);
    EXPECT_EQ(file.value(QStringLiteral("%1/1DeskScreenN").arg(QLatin1String(kKey))).toInt(), 1);
}

TEST_F(TabletMapping, TwoScreensWithoutKeysMapToTheFirstScreenEntry)
{
    // Replaces the prepared tablet with a bare one, so the configuration checked below is filled
    // in by AddDevice and not by SetUp.
    tablet.reset(new CTablet);
    putText(tablet->m_DeviceAttributes.mac, sizeof tablet->m_DeviceAttributes.mac, kKey);
    tablet->m_DeviceAttributes.Width = 800;
    tablet->m_DeviceAttributes.Height = 500;
    QDir().mkpath(env.home() + QStringLiteral("/.Quillmere"));
    // The file exists but holds only another device's group, so this device has no keys to read
    // for two screens.
    ASSERT_TRUE(writeFile(CTablet::DialogPosPath(), "[M000000000001]\n2DeskScreenW=500\n"));
    CGlobalData::ScreenNum = 2;
    // QRect counts both corners as inside: the width is 1919 + 1280 + 1 = 3200 and the height
    // 1080. This entry reaches over the second one as well, and its index 0 becomes the ScreenId.
    CGlobalData::ScreenArray[0] = QRect(QPoint(-1280, 0), QPoint(1919, 1079));
    CGlobalData::ScreenArray[1] = QRect(QPoint(0, 0), QPoint(1919, 1079));
    ASSERT_TRUE(tablet->AddDevice(deviceInfo(kKey, 0x10)));
    const tagTabletConfig &c = tablet->GetTabletXMLData()->TabletConfig;
    EXPECT_EQ(c.ScreenId, 0);
    EXPECT_EQ(c.SX, -1280);
    EXPECT_EQ(c.SY, 0);
    EXPECT_EQ(c.SW, 3200);
    EXPECT_EQ(c.SH, 1080);
    EXPECT_FLOAT_EQ(c.TW, 800);
    EXPECT_FLOAT_EQ(c.TH, 500);
}

TEST_F(TabletMapping, ThePenDisplaysWorkAreaFollowsItsMode)
{
    struct Row
    {
        int mode, orientation;
        float x, y, w, h;
    };
    // Modes 0, 1 and 2 centre an area of a quarter, a half and three quarters of each side: mode 1
    // gives 400 x 250 at (800 - 400) / 2 = 200 and 125. Modes 3 and 4 put the quarter area 50 from
    // the bottom left and bottom right corners: 800 - 200 - 50 = 550 and 500 - 125 - 50 = 325.
    // Orientations 1 and 3 swap the sides first, so the same sums run on 500 x 800.
    const Row rows[] = {
        {0, 0, 300, 187.5f, 200, 125},
        {1, 0, 200, 125, 400, 250},
        {2, 0, 100, 62.5f, 600, 375},
        {3, 0, 50, 325, 200, 125},
        {4, 0, 550, 325, 200, 125},
        {1, 1, 125, 200, 250, 400},
        {4, 3, 325, 550, 125, 200},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("mode %1, orientation %2").arg(r.mode).arg(r.orientation).toStdString());
        config().PannelId = int16_t(r.mode);
        config().Orientation = int16_t(r.orientation);
        tablet->CaculateTeskWorkYellowArea();
        EXPECT_FLOAT_EQ(config().TX, r.x);
        EXPECT_FLOAT_EQ(config().TY, r.y);
        EXPECT_FLOAT_EQ(config().TW, r.w);
        EXPECT_FLOAT_EQ(config().TH, r.h);
    }
}

TEST_F(TabletMapping, TheCustomWorkAreaIsTurnedWithTheDevice)
{
    float x = -1, y = -1, w = -1, h = -1;
    EXPECT_FALSE(tablet->LoadCustomVirtualWorkArea(x, y, w, h));
    // A failed load must leave the caller's variables as they were.
    EXPECT_EQ(x, -1);
    tablet->SaveCustomVirtualWorkArea(100, 50, 300, 200);
    config().Orientation = 1;
    ASSERT_TRUE(tablet->LoadCustomVirtualWorkArea(x, y, w, h));
    // The saved area is scaled to the swapped sides: x and width by 500 / 800, y and height by 800
    // / 500. So 100 becomes 62.5, 300 becomes 187.5, 50 becomes 80 and 200 becomes 320.
    EXPECT_FLOAT_EQ(x, 62.5f);
    EXPECT_FLOAT_EQ(y, 80);
    EXPECT_FLOAT_EQ(w, 187.5f);
    EXPECT_FLOAT_EQ(h, 320);

    // Mode 5 takes it; a device without a size keeps it unturned.
    config().PannelId = 5;
    tablet->m_DeviceAttributes.Height = 0;
    tablet->CaculateTeskWorkYellowArea();
    EXPECT_FLOAT_EQ(config().TX, 100);
    EXPECT_FLOAT_EQ(config().TW, 300);
    // An area of zeros counts as none saved, so the load fails again.
    tablet->SaveCustomVirtualWorkArea(0, 0, 0, 0);
    EXPECT_FALSE(tablet->LoadCustomVirtualWorkArea(x, y, w, h));
}

TEST_F(TabletMapping, TwoTapsOfThePenMakeTheWorkArea)
{
    MyLrc caption;
    // The global points at a local, so it is set back to nullptr at the end of the test.
    CGlobalData::Show_Info = &caption;
    QSignalSpy captions(&caption, &MyLrc::EmitAction);
    QSignalSpy areas(tablet.get(), &CTablet::SetAreaOk);
    struct Row
    {
        const char *name;
        QList<QPair<uint32_t, uint32_t>> taps;
        int orientation;
        QList<int> area;
    };
    // Raw units become hundredths of an inch by 100 / 5080: 1000 gives 19.7 and is cut to 19. The
    // size comes from the raw difference, 4080 to 80, not from the cut corners, which would give
    // 100 - 19 = 81. Turning then works on the cut numbers: 500 - 39 - 100 = 361. The same point
    // twice still yields an area, 1 wide and 0 high.
    const Row rows[] = {
        {"in order", {{1000, 2000}, {5080, 7112}}, 0, {19, 39, 80, 100}},
        {"in the other order", {{5080, 7112}, {1000, 2000}}, 0, {19, 39, 80, 100}},
        {"across", {{5080, 2000}, {1000, 7112}}, 0, {19, 39, 80, 100}},
        {"turned once", {{1000, 2000}, {5080, 7112}}, 1, {500 - 39 - 100, 19, 100, 80}},
        {"turned twice", {{1000, 2000}, {5080, 7112}}, 2, {800 - 19 - 80, 500 - 39 - 100, 80, 100}},
        {"turned three times", {{1000, 2000}, {5080, 7112}}, 3, {39, 800 - 19 - 80, 100, 80}},
        {"one point", {{1000, 2000}, {1000, 2000}}, 0, {19, 39, 1, 0}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        areas.clear();
        captions.clear();
        config().Orientation = int16_t(r.orientation);
        tablet->m_bSetAreaMode = 1;
        TabletDataEX first = tap(r.taps[0].first, r.taps[0].second);
        tablet->SetAreaAction(first);
        EXPECT_EQ(areas.count(), 0);
        TabletDataEX second = tap(r.taps[1].first, r.taps[1].second);
        tablet->SetAreaAction(second);
        ASSERT_EQ(areas.count(), 1);
        QList<int> got;
        for (const QVariant &v : areas.at(0))
            got << v.toInt();
        EXPECT_EQ(got, r.area);
        // The second tap ends the capture by itself; nobody has to call StopAreaCapture.
        EXPECT_EQ(tablet->m_bSetAreaMode.load(), 0);
        EXPECT_EQ(captions.count(), 2);
    }

    // Records that are not a tip press do not count.
    TabletDataEX hover = tap(1, 1);
    hover.bBtnMask = 2;
    tablet->SetAreaAction(hover);
    hover = tap(1, 1);
    hover.wFlags = 0x02;
    tablet->SetAreaAction(hover);
    // Still the two captions of the last row: neither record showed a new one.
    EXPECT_EQ(captions.count(), 2);

    // A tap on each of two devices makes no rectangle.
    areas.clear();
    CTablet other;
    // The second device gets the same size and resolution, so the only reason for no area is that
    // each device keeps its own first tap.
    other.m_DeviceAttributes = tablet->m_DeviceAttributes;
    other.m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
    QSignalSpy otherAreas(&other, &CTablet::SetAreaOk);
    TabletDataEX a = tap(1000, 2000), b = tap(5080, 7112);
    tablet->SetAreaAction(a);
    other.SetAreaAction(b);
    EXPECT_EQ(areas.count() + otherAreas.count(), 0);

    // A new start forgets the first tap of an abandoned one.
    tablet->StartAreaCapture();
    TabletDataEX stray = tap(50000, 50000);
    tablet->SetAreaAction(stray);
    tablet->StartAreaCapture();
    // Had the stray tap survived the restart, this one would have completed an area with it; the
    // expected numbers come from a and b alone.
    tablet->SetAreaAction(a);
    tablet->SetAreaAction(b);
    ASSERT_EQ(areas.count(), 1);
    EXPECT_EQ(areas.takeFirst(), (QList<QVariant>{short(19), short(39), short(80), short(100)}));
    tablet->StartAreaCapture();
    tablet->SetAreaAction(a);
    tablet->StopAreaCapture();
    EXPECT_EQ(tablet->m_bSetAreaMode.load(), 0);
    tablet->StartAreaCapture();
    // After the stop and the new start this is a first tap again; a left-over first tap would make
    // an area here.
    tablet->SetAreaAction(b);
    EXPECT_EQ(areas.count(), 0);

    // Without a resolution no rectangle is made.
    CTablet flat;
    flat.m_pDevicesXMLData->pTabletData = std::make_unique<tagTablet_XMLData>();
    QSignalSpy flatAreas(&flat, &CTablet::SetAreaOk);
    flat.SetAreaAction(a);
    flat.SetAreaAction(b);
    EXPECT_EQ(flatAreas.count(), 0);
    CGlobalData::Show_Info = nullptr;
}

TEST_F(TabletMapping, APenDisplayIsBoundToTheScreenOfItsName)
{
    putText(tablet->m_pDevicesXMLData->pTabletData->DisplayName, kDisplayNameSize, "Pen Display 16");
    tablet->m_nIndex = 1;
    CGlobalData::ScreenNum = 3;
    putText(CGlobalData::DisplayContentArray[1].Name, 128, "Office");
    putText(CGlobalData::DisplayContentArray[2].Name, 128, "Pen Display 16");
    putText(CGlobalData::DisplayContentArray[3].Name, 128, "Pen Display 16");

    // Screen 2 is recorded for slot 2, which is empty: bound anew.
    CGlobalData::DisplayContentArray[2].Binding = 3;
    EXPECT_TRUE(tablet->BindScreenIDWithScreenDevice(0));
    EXPECT_EQ(tablet->m_nScreenIndex, 2);
    EXPECT_EQ(tablet->m_nOwnScreen, 2);
    EXPECT_EQ(CGlobalData::DisplayContentArray[2].Binding, 2);

    // Both screens of its name taken by other devices: found, but not bound.
    CTablet a, b;
    CGlobalData::TabletArray[0] = &a;
    CGlobalData::TabletArray[4] = &b;
    CGlobalData::DisplayContentArray[2].Binding = 1;
    CGlobalData::DisplayContentArray[3].Binding = 5;
    // The result only tells that a screen of that name exists. Bindings 1 and 5 lead to the
    // occupied slots 0 and 4, so both indexes stay 0 despite the true.
    EXPECT_TRUE(tablet->BindScreenIDWithScreenDevice(0));
    EXPECT_EQ(tablet->m_nScreenIndex, 0);
    EXPECT_EQ(tablet->m_nOwnScreen, 0);

    // No screen of its name: the first screen, and a switch screen past the
    // screens goes back to 1.
    putText(tablet->m_pDevicesXMLData->pTabletData->DisplayName, kDisplayNameSize, "Elsewhere");
    tablet->m_nSwitchScreen = 5;
    EXPECT_FALSE(tablet->BindScreenIDWithScreenDevice(0));
    EXPECT_EQ(tablet->m_nScreenIndex, 1);
    EXPECT_EQ(tablet->m_nOwnScreen, 0) << "screen 1 stands in for the mapping only";
    EXPECT_EQ(tablet->m_nSwitchScreen, 1);
}
