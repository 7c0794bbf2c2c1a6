// The tablet-key page on a device object that talks to the in-process
// driver: what reaches the device, what the profile and config.xml hold,
// and what the page shows.

#include "agent/devicelink/TabletFixture.h"
#include "tests/agent/widgets/WidgetFixture.h"

#include "agent/devicelink/TabletLight.h"
#include "agent/functions/pickers/KeyCombox.h"
#include "agent/pages/devices/PenDisplayWidget.h"
#include "agent/pages/devices/PentabletWidget.h"
#include "agent/pages/devices/TabletCornerWidget.h"
#include "agent/store/AssignmentData.h"
#include "agent/widgets/ApplyToAllAPP.h"
#include "ui_PenDisplayWidget.h"
#include "ui_PentabletWidget.h"
#include "ui_TabletCornerWidget.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>

namespace quill {
namespace {

using test::report32;

// After the leading M these are the same six bytes as the address array in the dongle test; the
// two have to agree.
constexpr const char *kPairedKey = "M112233445566";

// Builds the light report expected by the tests, with red, green and blue in bytes 6, 7 and 8.
// Black, 0, 0, 0, is how the light is turned off. A tablet behind the dongle needs its address in
// bytes 10 to 15 as well, which that test adds itself.
QByteArray colourReport(tagRingColour c)
{
    QByteArray r = report32("02 B4 01 01 00 00");
    r[6] = char(c.r);
    r[7] = char(c.g);
    r[8] = char(c.b);
    return r;
}

// Replaces the base fixture's store with one that counts commits, so a test can tell both what was
// saved and how often. Reports to the device are read from the driver, and stored() reads the file
// back.
class PageTest : public test::TabletTest
{
protected:
    std::unique_ptr<PentabletWidget> page;
    // Another view of the object that store owns, kept to reach the commit count without a cast;
    // it must not be deleted.
    test::CountingStore *counting = nullptr;

    void SetUp() override
    {
        TabletTest::SetUp();
        store = std::make_unique<test::CountingStore>(configPath, templatePath, folder + QStringLiteral("/apps/"));
        counting = static_cast<test::CountingStore *>(store.get());
        // Assigning store destroyed the object it held before, so the raw global pointer has to be
        // set to the new one before a page or device uses it.
        CGlobalData::g_pxmlHelp = store.get();
        // The map is global and outlives a single test, so entries are cleared both before and
        // after.
        CGlobalData::PreDefaultAppMap.clear();
    }
    void TearDown() override
    {
        // The page was built on the raw tablet pointer, so it has to go before the base class
        // takes the tablet down.
        page.reset();
        CGlobalData::PreDefaultAppMap.clear();
        TabletTest::TearDown();
    }

    // The device object as a pen tablet (or pen display) of `type`, with its
    // settings loaded, and its page showing the profile for all applications.
    void open(uint8_t type, const char *configName = "PenTablet")
    {
        // Type and configuration name are filled in before AddDevice, which loads the settings for
        // the device as it is then described.
        tablet->m_DeviceAttributes.DeviceType[1] = type;
        putText(tablet->m_DeviceAttributes.ConfigName, sizeof tablet->m_DeviceAttributes.ConfigName, configName);
        ASSERT_TRUE(tablet->AddDevice(test::deviceInfo(kKey, type)));
        showPage(type);
    }
    // Builds the page and shows the common profile, selected by an empty path. The last argument
    // is false, so the light is not sent; passing true sends it. Traffic and commits are reset at
    // the end, so a test counts only what it does itself.
    void showPage(short type)
    {
        page = std::make_unique<PentabletWidget>(tablet.get(), type);
        page->SetCurrentDeviceNum(0);
        page->OnSelectAppItem(QString(), 1, false);
        driver.clear();
        counting->commits = 0;
    }
    // The live record, not a copy: a value written here is used by the page's next action without
    // being saved by itself, as when ColorBright sets the level at which the next picked colour is
    // sent.
    tagAppTabletConfigNode &common() { return tablet->GetTabletXMLData()->CommonAppConfig; }
    Ui::PentabletWidget *ui() { return page->form(); }
    QList<QByteArray> reports()
    {
        QList<QByteArray> out;
        for (const test::SentReport &r : test::sentReports(driver))
            out << r.report;
        return out;
    }
    // The profile for all applications as config.xml holds it now.
    tagAppTabletConfigNode stored()
    {
        CTablet again;
        again.m_DeviceAttributes.DeviceType[1] = tablet->DeviceTypeCode();
        putText(again.m_DeviceAttributes.mac, sizeof again.m_DeviceAttributes.mac, kKey);
        const tagDeviceInfo *first = tablet->m_DeviceList.first();
        EXPECT_TRUE(again.AddDevice(*first));
        return again.GetTabletXMLData() ? again.GetTabletXMLData()->CommonAppConfig : tagAppTabletConfigNode();
    }
};

// Buttons count from 1 and colour ids from 0, so CLRB3 is colour 2; with level 3 the light is
// entry [2][3] of the table.
TEST_F(PageTest, PickingAColourSendsOneReportAndStoresIt)
{
    open(0x10);
    common().ColorBright = 3;
    ui()->PenDisplayCLRB3->click();
    EXPECT_EQ(reports(), QList<QByteArray>{colourReport(kTabletLedTable[2][3])});
    EXPECT_EQ(counting->commits, 2) << "the old button going off saves, then the new one";
    EXPECT_EQ(page->colourIndex(), 2);
    EXPECT_EQ(stored().ColorId, 2);
    EXPECT_EQ(ui()->PenTabletWidget2->form()->TabletCorner1->styleSheet(),
              QStringLiteral("QLabel{border:1px solid #0055FE;}"));

    driver.clear();
    // Level 0 sends black whatever the colour, and the level is stored like any other.
    ui()->PenDisplayHorizontalSlider_2->setValue(0);
    EXPECT_EQ(reports(), QList<QByteArray>{colourReport({0, 0, 0})});
    EXPECT_EQ(stored().ColorBright, 0);
}

// The page belongs to the paired tablet, while the device object is the dongle. Each report has to
// carry the tablet's address, and that depends on the dongle still listing it.
TEST_F(PageTest, ATabletBehindTheDongleIsAddressed)
{
    tablet->m_DeviceAttributes.DeviceType[1] = 0x80;
    tagDeviceInfo paired = test::deviceInfo(kPairedKey, 0x10);
    const uint8_t address[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    std::memcpy(paired.mac, address, 6);
    ASSERT_TRUE(tablet->AddDevice(paired));
    // The page is built for the paired tablet's type 0x10, not for the dongle's 0x80.
    showPage(0x10);
    common().ColorBright = 2;
    ui()->PenDisplayCLRB5->click();
    QByteArray expected = colourReport(kTabletLedTable[4][2]);
    // CLRB5 at level 2 gives the colour [4][2]; the six address bytes then go in at byte 10.
    expected.replace(10, 6, QByteArray(reinterpret_cast<const char *>(address), 6));
    EXPECT_EQ(reports(), QList<QByteArray>{expected});
    // Showing the profile with its light, and the light alone, address it too.
    driver.clear();
    page->OnSelectAppItem(QString(), 1, true);
    page->UpdateTabletLEDLight();
    EXPECT_EQ(reports(), (QList<QByteArray>{expected, expected}));

    // The dongle no longer lists it: nothing goes, the choice is kept.
    driver.clear();
    // With another key in the list entry, the page finds no tablet to address. The choices must
    // still reach the profile, so they are there when it returns: CLRB6 as colour 5, and level 1.
    putText(tablet->m_DeviceList.first()->MacAddr, sizeof tablet->m_DeviceList.first()->MacAddr, "M000000000000");
    ui()->PenDisplayCLRB6->click();
    ui()->PenDisplayHorizontalSlider_2->setValue(1);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_EQ(common().ColorId, 5);
    EXPECT_EQ(common().ColorBright, 1);
}

TEST_F(PageTest, ARotatedDisplayWithKeysDisabledStaysDark)
{
    open(0x30, "DisplayTabletZiruz");
    tagTabletConfig &config = tablet->GetTabletXMLData()->TabletConfig;
    common().ColorBright = 3;
    // Taken before the rotation to show that this display does light up normally.
    ui()->PenDisplayCLRB2->click();
    EXPECT_EQ(reports(), QList<QByteArray>{colourReport(kTabletLedTable[1][3])});

    // Neither the picked colour nor the level counts while the display is turned with its keys
    // disabled. The four ways to send the light below must each send black, not simply stay
    // silent, because the device would keep its old colour.
    config.Orientation = 1;
    config.RotateDisableKey = 1;
    driver.clear();
    ui()->PenDisplayCLRB4->click();
    ui()->PenDisplayHorizontalSlider->setValue(1);
    page->UpdateTabletLEDLight();
    page->OnSelectAppItem(QString(), 1, true);
    const QByteArray dark = colourReport({0, 0, 0});
    EXPECT_EQ(reports(), (QList<QByteArray>{dark, dark, dark, dark}));
    EXPECT_TRUE(ui()->PenDisplayOFFtLabel->isHidden());
    // The display's slider starts at 1, so it cannot reach the off position; that is why the label
    // for off is hidden as well.
    EXPECT_EQ(ui()->PenDisplayHorizontalSlider->minimum(), 1);
}

// The three actions that send the light on other models, picking a colour, updating it and showing
// a profile with it, must all stay silent here.
TEST_F(PageTest, ThePenDisplayWithoutKeysNeverSends)
{
    open(0x32, "DisplayTabletQZ");
    // Needed for the visibility checks, since isVisible() is false as long as the page itself is
    // hidden.
    page->show();
    ui()->PenDisplayCLRB4->click();
    page->UpdateTabletLEDLight();
    page->OnSelectAppItem(QString(), 1, true);
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(ui()->PenDisplayNessaTips1->isVisible());
    EXPECT_TRUE(ui()->PenDisplayNessaTips2->isVisible());
    EXPECT_FALSE(ui()->TabletButtonWidget->isVisible());
    EXPECT_FALSE(ui()->CornerLightwidget->isVisible());
    EXPECT_FALSE(ui()->PenTabletBattery->isVisible());
    EXPECT_FALSE(ui()->PenDisplayBtn1label->isVisible()) << "the keyless display has no key marks";
    EXPECT_TRUE(ui()->PendisplayWidget1->form()->label_dpbtn1->styleSheet().endsWith(
        QStringLiteral("border-color:transparent;")));
}

// Valid colours are 0 to 7 and valid levels 0 to 3. A colour outside shows as 0 and a level
// outside as 2, so 9 and 4 give [0][2], while the limits themselves, such as 7 and 0, are kept.
TEST_F(PageTest, StoredValuesOutOfRangeShowTheDefaults)
{
    open(0x10);
    struct Case
    {
        int16_t colour, level;
        int shownColour, shownLevel;
    };
    const Case cases[] = {{-1, -1, 0, 2}, {9, 4, 0, 2}, {7, 0, 7, 0}, {3, 3, 3, 3}};
    for (const Case &c : cases) {
        common().ColorId = c.colour;
        common().ColorBright = c.level;
        // The light is sent here, and it must use the corrected pair, or the device would differ
        // from the page.
        page->OnSelectAppItem(QString(), 1, true);
        EXPECT_EQ(page->colourIndex(), c.shownColour) << c.colour;
        EXPECT_TRUE(ui()->PenDisplayCLRB1->isChecked() == (c.shownColour == 0));
        EXPECT_EQ(ui()->PenDisplayHorizontalSlider_2->value(), c.shownLevel) << c.level;
        EXPECT_EQ(reports().last(), colourReport(kTabletLedTable[c.shownColour][c.shownLevel]));
    }
    EXPECT_EQ(counting->commits, 0) << "showing a profile saves nothing";
}

TEST_F(PageTest, AKeyPickIsStoredAndTheDefaultEntryTakesTheDefaultProfilesKey)
{
    open(0x30, "DisplayTabletZiruz");
    // The default has one part for tablets and one for displays. They get different functions, 999
    // and 201, so taking the wrong part would show.
    auto defaults = std::make_shared<tagPreDefaultAppNode>();
    defaults->pTablet = std::make_shared<tagAppTabletConfigNode>();
    defaults->pDisplayTablet = std::make_shared<tagAppTabletConfigNode>();
    defaults->pDisplayTablet->Keys[1].id = 2;
    defaults->pDisplayTablet->Keys[1].Actid = 201;
    putText(defaults->pDisplayTablet->Keys[1].data, sizeof defaults->pDisplayTablet->Keys[1].data, "2|Undo|Cmd+Z|1:2");
    defaults->pTablet->Keys[1].Actid = 999;
    // The key is lower case while the application is Krita.app, so the lookup has to ignore case.
    CGlobalData::PreDefaultAppMap.insert(QStringLiteral("krita"), defaults);
    auto app = std::make_shared<tagAppTabletConfigNode>();
    putText(app->path, sizeof app->path, "/Applications/Krita.app");
    tablet->GetTabletXMLData()->AppConfigs.insert(QStringLiteral("/Applications/Krita.app"), app);
    page->OnSelectAppItem(QStringLiteral("/Applications/Krita.app"), 12, false);
    EXPECT_EQ(page->shownProfile(), app.get());
    EXPECT_EQ(ui()->DisplayAPPNameLabel->text(), QStringLiteral("Krita"));
    EXPECT_FALSE(ui()->pushButton_editApp_Display->isHidden());

    // Emitting the list's signal stands for a user's pick. The left, middle and right lists write
    // to keys 0, 1 and 2.
    emit ui()->PenDisplayLeftCMB->KeyComBoxChange(3, 301, QStringLiteral("3|Shift|2"));
    EXPECT_EQ(app->Keys[0].id, 3);
    EXPECT_EQ(app->Keys[0].Actid, 301);
    EXPECT_STREQ(app->Keys[0].data, "3|Shift|2");
    EXPECT_EQ(ui()->PenDisplayLeftCMB->currentId(), 301);
    EXPECT_EQ(counting->commits, 1);

    // The entry 10 means default and is not stored itself: the key takes over id, function and
    // data from the default profile, so the later checks find 2 and 201.
    emit ui()->PenDisplayMidCMB->KeyComBoxChange(10, 10, QString());
    EXPECT_EQ(app->Keys[1].id, 2);
    EXPECT_EQ(app->Keys[1].Actid, 201) << "the pen-display part of the default";
    EXPECT_STREQ(app->Keys[1].data, "2|Undo|Cmd+Z|1:2");

    // An application without a default takes the device's own default.
    putText(app->path, sizeof app->path, "/Applications/Unknown.app");
    // The path now names an application that the map does not hold, so the search ends at the
    // device's own default, 405.
    tablet->GetTabletXMLData()->DefaultAppConfig.Keys[2].Actid = 405;
    emit ui()->PenDisplayRightCMB->KeyComBoxChange(10, 10, QString());
    EXPECT_EQ(app->Keys[2].Actid, 405);
}

TEST_F(PageTest, LongAssignmentDataIsCutBetweenCharacters)
{
    open(0x10);
    // 2,558 ASCII bytes then a three-byte character: only the ASCII fits.
    const QString data = QString(2558, QLatin1Char('a')) + QChar(0x4E2D) + QStringLiteral("tail");
    emit ui()->PenDisplayLeftCMB->KeyComBoxChange(2, 201, data);
    EXPECT_EQ(std::strlen(common().Keys[0].data), 2558u);
    // Half of a multi-byte character would come back as a broken one; reading the field again
    // proves that the cut fell before it.
    EXPECT_EQ(assignment::readField(common().Keys[0].data, sizeof common().Keys[0].data), QString(2558, QLatin1Char('a')));
}

// The defaults differ from the current profile in colour, level, ink and all three keys, so each
// part of the restore can be seen.
TEST_F(PageTest, RestoreAfterConfirmationRewritesKeysLightAndInkAndSavesOnce)
{
    open(0x10);
    tagAppTabletConfigNode &def = tablet->GetTabletXMLData()->DefaultAppConfig;
    def.ColorId = 6;
    def.ColorBright = 1;
    def.TablePC = 1;
    for (int i = 0; i < 3; ++i)
        def.Keys[i].Actid = int16_t(500 + i);
    common().ColorId = 0;
    common().ColorBright = 3;
    // Brings the page in line with the changed record first; the traffic and commits are then
    // reset, leaving only those of the restore.
    page->OnSelectAppItem(QString(), 1, false);
    driver.clear();
    counting->commits = 0;

    page->show();
    // Queued before the click because the restore asks first and the click does not return until
    // the question is answered.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<ApplyToAllAPP *>(w); box && box->isVisible())
                QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("ApplyAPP_ok")), Qt::LeftButton);
    });
    QTest::mouseClick(ui()->PenDisplayRestoreBtn, Qt::LeftButton);

    EXPECT_EQ(common().ColorId, 6);
    EXPECT_EQ(common().ColorBright, 1);
    EXPECT_EQ(common().TablePC, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(common().Keys[i].Actid, 500 + i);
    EXPECT_TRUE(ui()->PenDisplayCLRB7->isChecked());
    EXPECT_EQ(ui()->PenDisplayHorizontalSlider_2->value(), 1);
    // Setting the colour buttons would normally save each time, as in the first test with its two
    // commits; the restore has to hold that back and save once, at its end.
    EXPECT_EQ(counting->commits, 1);
    // Only the last report matters, since it decides what the device shows: colour 6 at level 1.
    EXPECT_EQ(reports().last(), colourReport(kTabletLedTable[6][1]));
    EXPECT_EQ(stored().ColorId, 6);
}

// Declining must leave all three places alone: the profile, the file and the device.
TEST_F(PageTest, DecliningTheRestoreChangesNothing)
{
    open(0x10);
    common().ColorId = 3;
    page->show();
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<ApplyToAllAPP *>(w); box && box->isVisible())
                QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("ApplyAPP_cancel")), Qt::LeftButton);
    });
    QTest::mouseClick(ui()->PenDisplayRestoreBtn, Qt::LeftButton);
    EXPECT_EQ(common().ColorId, 3);
    EXPECT_EQ(counting->commits, 0);
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(PageTest, TheThreeVariantsShowTheirParts)
{
    // Set up before open(), because the page is built there and its texts come from the language
    // file.
    test::LanguageFile language(test::englishIni());
    open(0x10);
    page->show();
    EXPECT_TRUE(ui()->PenTabletWidget2->isVisible());
    EXPECT_FALSE(ui()->PendisplayWidget1->isVisible());
    EXPECT_FALSE(ui()->pushButton_editDisplayName->isVisible()) << "a tablet is not renamed from its page";
    EXPECT_TRUE(ui()->PenDisplayOFFtLabel->isVisible());
    EXPECT_EQ(ui()->PenTabletBtn2Label->geometry(), QRect(202, 21, 22, 15));
    EXPECT_TRUE(ui()->DisplayAPPNameTipsLabel->isVisible());
    EXPECT_FALSE(ui()->DisableInkCheckBox->isVisible());
    QSignalSpy highlight(ui()->PenDisplayMidCMB, &KeyCombox::HighLignSignal);
    // The highlight marks the key on both drawings, the tablet's and the display's, although only
    // one of them is visible in this variant.
    emit ui()->PenDisplayMidCMB->HighLignSignal(true);
    EXPECT_EQ(ui()->PenTabletBtn2Label->styleSheet(), QStringLiteral("background:rgba(255,195,15,1);"));
    EXPECT_EQ(ui()->PenDisplayBtn2label->styleSheet(), QStringLiteral("background:rgba(255,195,15,1);"));
    emit ui()->PenDisplayMidCMB->HighLignSignal(false);
    EXPECT_EQ(ui()->PenTabletBtn2Label->styleSheet(), QStringLiteral("background:transparent;"));
}

TEST_F(PageTest, TheRenameButtonFollowsTheNameAndCarriesTheSlot)
{
    open(0x30, "DisplayTabletZiruz");
    tablet->m_nIndex = 3;
    QSignalSpy rename(page.get(), &PentabletWidget::RenamePenTablet);
    // Long names are capped at a width of 740, and the button sits one pixel after the label,
    // hence x + 741. The short name below shows that it moves back in.
    page->UpdateUIPenTabletName(QString(200, QLatin1Char('W')));
    EXPECT_EQ(ui()->PenDisplayNameLabel->width(), 740);
    EXPECT_EQ(ui()->pushButton_editDisplayName->x(), ui()->PenDisplayNameLabel->x() + 741);
    page->UpdateUIPenTabletName(QStringLiteral("Ziruz"));
    EXPECT_EQ(ui()->pushButton_editDisplayName->x(),
              ui()->PenDisplayNameLabel->x() + ui()->PenDisplayNameLabel->width() + 1);
    // The signal carries the device's slot, m_nIndex, so the receiver knows which device to
    // rename.
    ui()->pushButton_editDisplayName->click();
    ASSERT_EQ(rename.count(), 1);
    EXPECT_EQ(rename.at(0).at(0).toInt(), 3);
}

// Only the last extension is dropped, so My.Tool keeps its dot. The x64 painting program is mapped
// to the plain name painter, while the x32 one keeps its full name, and an empty path gives an
// empty name.
TEST(DefaultProfileName, FileNameWithoutExtensionAndThePaintingProgram)
{
    struct Case
    {
        const char *path, *name;
    };
    const Case cases[] = {
        {"/Applications/Krita.app", "Krita"},
        {"/Applications/My.Tool.app", "My.Tool"},
        {"NoFolder", "NoFolder"},
        {"/Applications/Painter 2023 x64.app", "painter"},
        {"/Applications/Painter 2023 x32.app", "Painter 2023 x32"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DefaultProfileName(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

// Types 18 and 21 share the picture ending in 12, while 16 takes the plain one. The positions of
// the corner marks depend on the name instead.
TEST(TabletPictures, PictureByTypeAndMarksByName)
{
    TabletCornerWidget corner;
    corner.SetBackgroundPic(QStringLiteral("PenTablet"), 18);
    EXPECT_TRUE(corner.form()->PenTabletWidget->styleSheet().contains(QStringLiteral("PenTablet12.png")));
    corner.SetBackgroundPic(QStringLiteral("PenTablet"), 21);
    EXPECT_TRUE(corner.form()->PenTabletWidget->styleSheet().contains(QStringLiteral("PenTablet12.png")));
    corner.SetBackgroundPic(QStringLiteral("PenTablet"), 16);
    EXPECT_TRUE(corner.form()->PenTabletWidget->styleSheet().contains(QStringLiteral("/PenTablet.png")));

    TabletCornerWidget unknown;
    unknown.SetBackgroundPic(QStringLiteral("Sketchpad"), 16);
    // A name without known positions must leave the marks with no size, so none is drawn in a
    // wrong place.
    for (QLabel *label : unknown.findChildren<QLabel *>())
        EXPECT_TRUE(label->size().isEmpty()) << label->objectName().toStdString();

    corner.SetBackgroundPic(QStringLiteral("PenTabletBrisk"), 17);
    QRect bracket;
    // Each corner mark is drawn by thin bars of 8 by 2 pixels, lying or standing. Uniting them
    // gives the frame; built from two corner points it includes both, so it is 298 wide and 170
    // high.
    for (QLabel *label : corner.findChildren<QLabel *>()) {
        EXPECT_TRUE(label->size() == QSize(8, 2) || label->size() == QSize(2, 8)) << label->objectName().toStdString();
        bracket |= label->geometry();
    }
    EXPECT_EQ(bracket, QRect(QPoint(66, 78), QPoint(363, 247)));
    corner.SetCornerColor(QStringLiteral("#2ABC0B"));
    EXPECT_EQ(corner.form()->TabletCorner4_2->styleSheet(), QStringLiteral("QLabel{border:1px solid #2ABC0B;}"));

    PenDisplayWidget display;
    EXPECT_TRUE(display.autoFillBackground());
    display.SetBackgroundPic(QStringLiteral("DisplayTabletZiruz"), 48);
    EXPECT_EQ(display.form()->label_pdbg->styleSheet(),
              QStringLiteral("background-image:url(:/image/Res/DisplayTabletZiruz.png);"));
}

} // namespace
} // namespace quill
