// The remote's page on a remote of the factory settings, reached through a
// device object in slot 0: what it shows, stores, saves and sends.

#include "RemotePageFixture.h"

#include "agent/functions/pickers/NumberCombox.h"
#include "agent/pages/remote/RemoteDialClickSeqWidget.h"
#include "agent/widgets/TextWidgets.h"
#include <QLabel>
#include <QPushButton>

#include <QCoreApplication>
#include <QDomDocument>
#include <QEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace quill;
using namespace quill::test;

namespace {

// Delivers an event the way the pointer would.
void send(QObject *target, QEvent::Type type)
{
    // A release needs a real QMouseEvent, because a receiver may cast to it and read the button
    // and position. sendEvent delivers before it returns, so signals can be counted right after.
    if (type == QEvent::MouseButtonRelease) {
        QMouseEvent release(type, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        return;
    }
    QEvent event(type);
    QCoreApplication::sendEvent(target, &event);
}

QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

// ------------------------------------------------------------ application switch

TEST_F(RemotePageTest, ChoosingAnApplicationShowsItsProfileAndName)
{
    // The window builds the page hidden; what the page itself hides stays hidden.
    page->show();
    // Krita's live set is made C first, so that the check for set A below proves that the shown
    // tab does not follow the live set.
    remotestate::SetKeySet(*remote->AppConfigs.value(kKrita), 2);

    page->OnSelectAppItem(kKrita, 2, false);
    EXPECT_EQ(page->GetCurAppConfig(), remote->AppConfigs.value(kKrita).get());
    EXPECT_FALSE(child<QPushButton>("pushButton_editApp_remote")->isHidden());
    EXPECT_TRUE(child<QLabel>("DisplayAPPNameTipsLabel")->isHidden());
    EXPECT_EQ(child<QLabel>("RemoteAPPNameLabel")->text(), QStringLiteral("Krita"));
    EXPECT_EQ(page->GetCurTab(), 0) << "set A is shown even with set C live";

    // Index 1 is the common profile, whatever the path.
    page->OnSelectAppItem(kKrita, 1, false);
    EXPECT_EQ(page->GetCurAppConfig(), &common());
    EXPECT_TRUE(child<QPushButton>("pushButton_editApp_remote")->isHidden());
    EXPECT_FALSE(child<QLabel>("DisplayAPPNameTipsLabel")->isHidden());

    // An application without a profile gets the common one, as on the remote.
    page->OnSelectAppItem(kKrita, 2, false);
    // The profile falls back to the common one, but the label still names the chosen application,
    // from its path without the extension.
    page->OnSelectAppItem(QStringLiteral("/Applications/Photo Editor.app"), 3, false);
    EXPECT_EQ(page->GetCurAppConfig(), &common());
    EXPECT_EQ(child<QLabel>("RemoteAPPNameLabel")->text(), QStringLiteral("Photo Editor"));
    page->OnSelectAppItem(QStringLiteral("a.b.c"), 3, false);
    EXPECT_EQ(child<QLabel>("RemoteAPPNameLabel")->text(), QStringLiteral("a.b"));
    // A name the user gave in EditAppMap goes before the one made from the path. The application
    // is selected again because the label is filled on selection.
    CGlobalData::EditAppMap.insert(QStringLiteral("a.b.c"), tagEditAppNode{QStringLiteral("Sketching"), QString(), 0});
    page->OnSelectAppItem(QStringLiteral("a.b.c"), 3, false);
    EXPECT_EQ(child<QLabel>("RemoteAPPNameLabel")->text(), QStringLiteral("Sketching"));
    EXPECT_TRUE(driver.commands().isEmpty()) << "nothing goes out without sendOled";
}

TEST_F(RemotePageTest, ChoosingAnApplicationWithSendOledMakesItLiveOnTheRemote)
{
    // Dial modes count from 1 and Rings from 0, so live mode 2 takes its colour and speed from
    // Rings[1].
    tagRemoteAppConfigNode &krita = *remote->AppConfigs.value(kKrita);
    remotestate::SetDialMode(krita, 2);
    krita.Rings[1].color = 2;
    krita.Rings[1].colorbright = 3;
    krita.Rings[1].speed = 4;

    page->OnSelectAppItem(kKrita, 2, true);
    // The device object now points at Krita's profile itself, not at a copy.
    EXPECT_EQ(tablet->m_pRemoteAppConfig.load(), &krita);
    const QList<QByteArray> reports = sentBytes();
    // The last three bytes listed, 00 1C FE, are red, green and blue: 0, 28, 254 for colour 2 at
    // brightness 3. The remote's address is written over bytes 10 to 15.
    EXPECT_EQ(reports[0], report32("02 B4 01 01 00 00 00 1C FE")
                              .replace(10, 6, QByteArray(reinterpret_cast<const char *>(kRemoteMac), 6)));
    // The sixth byte is the speed, 4, taken from the same ring.
    EXPECT_EQ(hexOf(reports[1].left(6)), QStringLiteral("02 b4 04 01 01 04"));
    const QStringList described = sent();
    // Two reports for the dial's colour and speed, the colour once more, then one label for each
    // of the eight keys.
    ASSERT_EQ(described.size(), 2 + 1 + 8);
    EXPECT_EQ(described.mid(0, 3), QStringList({"colour 0 28 254", "speed 4", "colour 0 28 254"}));
    for (int k = 1; k <= 8; ++k)
        EXPECT_TRUE(described.value(2 + k).startsWith(QStringLiteral("text 0 %1 ").arg(k)));
    // Each report carries the address of the remote it is meant for.
    for (const QByteArray &r : reports)
        EXPECT_EQ(r.mid(10, 6), QByteArray(reinterpret_cast<const char *>(kRemoteMac), 6));
}

TEST_F(RemotePageTest, ADialModeOrColourOutOfRangeIsClampedBeforeTheTable)
{
    // Mode 9 does not exist and falls back to mode 1, so the colour is read from Rings[0], whose
    // own colour and brightness are out of range too.
    remotestate::store(common().wid, 9);
    common().Rings[0].color = 12;
    common().Rings[0].colorbright = -3;
    page->UpdateRemoteOLEDText();
    // The device link's one reading of the table for values out of range.
    const tagRingColour colour = ringColour(12, -3);
    // The expected colour comes from the device link's own function, so page and link must agree
    // on how such values are read.
    EXPECT_EQ(sent().value(0), QStringLiteral("colour %1 %2 %3").arg(colour.r).arg(colour.g).arg(colour.b));
    // The corrected mode is also written back to the record, not just used for this one report.
    EXPECT_EQ(remotestate::load(common().wid), 1);
}

// ------------------------------------------------------------ key assignment

TEST_F(RemotePageTest, AssigningAKeyStoresSavesAndSendsOnlyWhenLive)
{
    const QByteArray undo("2|Undo|Command+z|16777250:55+90:6");
    struct Case
    {
        const char *what;
        int shown;
        int live;
        short id;
        QByteArray data;
        QStringList report;
    };
    // The first two rows differ only in the live set. The last row shows that a built-in without a
    // short text still sends a report, with an empty label, so the old text does not stay on the
    // screen.
    const Case cases[] = {
        {"another set live", 1, 0, 2, undo, {}},
        {"the live set", 1, 1, 2, undo, {"text 0 3 'Undo'"}},
        {"run an application", 0, 0, 601, "6|1|Krita|/Applications/Krita.app", {"text 0 3 'Krita'"}},
        {"602 by 607's short text", 0, 0, 602, "", {"text 0 3 'Assistant'"}},
        {"a built-in without a short text", 0, 0, 110, "", {"text 0 3 ''"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Commands pile up in the driver, so they are cleared to leave just this row's report to
        // compare.
        driver.clear();
        remotestate::SetKeySet(common(), c.live);
        page->OnSelectTabButton(c.shown);
        page->OnNumberComboxChange(3, c.id == 601 ? 6 : 2, c.id, QString::fromUtf8(c.data));
        // Keys are numbered from 1 on the page and stored from 0, so key 3 is Keys[2].
        const tagKeyNode &slot = common().Sets[c.shown].Keys[2];
        EXPECT_EQ(slot.Actid, c.id);
        EXPECT_EQ(QByteArray(slot.data), c.data);
        EXPECT_EQ(sent(), c.report);
        EXPECT_EQ(page->KeyPicker(3)->currentId(), c.id);
    }
    // The last assignment is in config.xml.
    EXPECT_TRUE(config().contains("Actid=\"110\"")) << config().left(200).constData();
}

// Id 10 in the picker asks for the default. The page looks it up first in the maker's defaults for
// the application and then in the remote's DefaultKeys, and stores the key it finds in place of id
// 10.
TEST_F(RemotePageTest, TheRestoreEntryStoresTheDefaultNeverItself)
{
    // Photoshop's profile: the maker's defaults of resources/apps/Photoshop.xml.
    tagRemoteAppConfigNode &photoshop = *remote->AppConfigs.value(kPhotoshop);
    page->OnSelectAppItem(kPhotoshop, 2, false);
    page->OnSelectTabButton(1);
    // A different key is put in the slot first, so the maker's values can only be there if the
    // restore wrote them.
    setKey(photoshop.Sets[1].Keys[2], 1, 110, "");
    page->OnNumberComboxChange(3, 1, 10, QString());
    // The maker's defaults are kept under the lower-case short name, here "photoshop" for "Adobe
    // Photoshop 2024.app". Set and key index are the same as in the profile.
    const tagKeyNode &maker = CGlobalData::PreDefaultAppMap.value(QStringLiteral("photoshop"))->pRemote->Sets[1].Keys[2];
    EXPECT_EQ(photoshop.Sets[1].Keys[2].id, maker.id);
    EXPECT_EQ(photoshop.Sets[1].Keys[2].Actid, maker.Actid);
    EXPECT_STREQ(photoshop.Sets[1].Keys[2].data, maker.data);
    EXPECT_STREQ(maker.data, "2|Hand|space|32:49");

    // Without a maker default: the record's own default key.
    page->OnSelectAppItem(kKrita, 2, false);
    tagRemoteAppConfigNode &krita = *remote->AppConfigs.value(kKrita);
    setKey(krita.Sets[0].Keys[4], 2, 2, "2|Undo|Command+z|16777250:55+90:6");
    // This default differs from the stored Undo key in group, id and data. The group expected
    // below is 3, although the picker passes 2, so the whole record must be copied.
    setKey(*reinterpret_cast<tagKeyNode *>(&remote->DefaultKeys[4]), 3, 601, "6|1|Tool|/usr/bin/tool");
    page->OnNumberComboxChange(5, 2, 10, QString());
    EXPECT_EQ(krita.Sets[0].Keys[4].id, 3);
    EXPECT_EQ(krita.Sets[0].Keys[4].Actid, 601);
    EXPECT_STREQ(krita.Sets[0].Keys[4].data, "6|1|Tool|/usr/bin/tool");
}

TEST_F(RemotePageTest, DataIsZeroFilledAndCutAtACharacterBoundary)
{
    tagKeyNode &slot = common().Sets[0].Keys[0];
    // The field is filled up to its last byte, so that anything left behind by a shorter text
    // would show.
    std::memset(slot.data, 'x', sizeof slot.data - 1);
    page->OnNumberComboxChange(1, 2, 110, QString());
    // The whole field is compared, not the text up to the first zero, which would hide old bytes
    // after the terminator.
    EXPECT_EQ(QByteArray(slot.data, sizeof slot.data), QByteArray(sizeof slot.data, '\0'));

    // 1,300 two-byte characters do not fit: cut after 1,279 of them.
    page->OnNumberComboxChange(1, 2, 2, QStringLiteral("2|") + QString(1300, QChar(0xE9)));
    const QByteArray stored(slot.data);
    // Two bytes for "2|" and 1278 characters of two bytes each make 2558. The next character does
    // not fit whole, so none of it is stored.
    EXPECT_EQ(stored.size(), 2 + 2 * 1278 + 1 - 1) << "the last byte stays the terminator";
    EXPECT_EQ(slot.data[sizeof slot.data - 1], '\0');
    // Half a character at the end would decode to the replacement character and fail here.
    EXPECT_TRUE(QString::fromUtf8(stored).endsWith(QChar(0xE9)));
}

// ------------------------------------------------------------ tabs and highlights

TEST_F(RemotePageTest, TabsShowNamesAndTheDisabledLook)
{
    useLanguageFile(QString());
    const QString customFile = env.path() + QStringLiteral("/custom.ini");
    // The lookup key is "Custom." followed by the stored name with its "*#" marker. Set B has an
    // entry and is translated; set D has the marker but no entry and keeps its stored text.
    ASSERT_TRUE(writeFile(customFile, "[language]\nCustom.Brushes*#=Brushes\n"));
    useLanguageFile(customFile);
    copyText(common().Sets[1].name, "Brushes*#");
    copyText(common().Sets[3].name, "Inks*#");
    // An empty name gives the default one with the set's letter.
    common().Sets[2].name[0] = 0;
    common().Sets[4].enable = false;
    common().Sets[1].enable = true;
    page->SetKeyTabEnable();
    EXPECT_EQ(child<FixLengTextButton>("CustomTabButtonB")->text(), QStringLiteral("Brushes"));
    EXPECT_EQ(child<FixLengTextButton>("CustomTabButtonC")->text(), QStringLiteral("Set C"));
    EXPECT_EQ(child<FixLengTextButton>("CustomTabButtonD")->text(), QStringLiteral("Inks*#"));
    // A disabled set is marked by an icon on its tab, and an enabled one has none.
    EXPECT_FALSE(child<FixLengTextButton>("CustomTabButtonE")->icon().isNull());
    EXPECT_EQ(child<FixLengTextButton>("CustomTabButtonE")->iconSize(), QSize(20, 20));
    EXPECT_TRUE(child<FixLengTextButton>("CustomTabButtonB")->icon().isNull());

    // B is chosen when the button is released over it, A when pressed.
    QTest::mouseClick(child<FixLengTextButton>("CustomTabButtonB"), Qt::LeftButton);
    EXPECT_EQ(page->GetCurTab(), 1);
    EXPECT_TRUE(child<FixLengTextButton>("CustomTabButtonB")->styleSheet().contains(QLatin1String("rgba(254,191,0,1)")));
    QTest::mousePress(child<FixLengTextButton>("CustomTabButtonA"), Qt::LeftButton);
    EXPECT_EQ(page->GetCurTab(), 0);
    QTest::mouseRelease(child<FixLengTextButton>("CustomTabButtonA"), Qt::LeftButton);
    EXPECT_TRUE(driver.commands().isEmpty()) << "choosing a tab sends nothing";
    // The live set is untouched: choosing a tab changes what is edited, not what the remote uses.
    EXPECT_EQ(remotestate::load(common().CurSet), 0);
}

TEST_F(RemotePageTest, HighlightsFollowTheOrientation)
{
    // The page has separate highlight labels for the orientations: Highlight02 serves rotation 2
    // and Highlight0 serves rotation 0, so the rotation must be set before the hover.
    remote->rotation = 2;
    send(child<FixLengTextButton>("CustomTabButtonC"), QEvent::Enter);
    EXPECT_FALSE(child<QLabel>("Highlight02")->isHidden());
    send(child<FixLengTextButton>("CustomTabButtonC"), QEvent::Leave);
    EXPECT_TRUE(child<QLabel>("Highlight02")->isHidden());

    remote->rotation = 0;
    page->onRemoteButtonLabelHighLight(6, true);
    EXPECT_FALSE(child<QLabel>("Highlight0")->isHidden());
    EXPECT_EQ(child<QLabel>("Highlight0")->text(), QStringLiteral("6"));
    // This is the place keyHighlightPosition gives for key 6 in orientation 0.
    EXPECT_EQ(child<QLabel>("Highlight0")->pos(), QPoint(124, 120));
    page->onRemoteButtonLabelHighLight(6, false);
    EXPECT_TRUE(child<QLabel>("Highlight0")->isHidden());
    // There are eight keys, and a ninth must not bring any highlight up.
    page->onRemoteButtonLabelHighLight(9, true);
    EXPECT_TRUE(child<QLabel>("Highlight0")->isHidden());

    // A stored orientation of 7 is drawn and stored as 0.
    remote->rotation = 7;
    page->OnRemoteDeviceVerticalDisplay();
    EXPECT_EQ(remote->rotation, 0);
    EXPECT_FALSE(child<QWidget>("RemoteHorDeviceView0")->isHidden());
    EXPECT_TRUE(child<QWidget>("RemoteHorDeviceView2")->isHidden());
    EXPECT_EQ(child<QWidget>("RemoteBatteryWidget")->pos(), QPoint(383, 78));
    remote->rotation = 3;
    page->OnRemoteChangeVerticalDisplay();
    EXPECT_EQ(child<QWidget>("RemoteBatteryWidget")->pos(), QPoint(632, 273));
    // This is the first report since the fixture cleared the driver, so the redraw for rotation 7
    // above sent none; only the change of orientation sends.
    EXPECT_EQ(hexOf(sentBytes().value(0).left(2)), QStringLiteral("02 b1"));
    // The remote counts orientations from 1, so rotation 3 goes out as 4.
    EXPECT_EQ(uint8_t(sentBytes().value(0).at(1 + 1)), 4);
}

// ------------------------------------------------------------ labels and the OLED refresh

TEST_F(RemotePageTest, TheOledRefreshSendsColourNamesAndLabels)
{
    // Each of the first five keys takes another way to its label: keys without a name, keys too
    // long for a label, id 3 with its name, a program's name, and a built-in's short text.
    tagRemoteKeySet &c = common().Sets[2];
    c.name[0] = 0;
    setKey(c.Keys[0], 2, 2, "2||Command+Shift+Z|16777250:55+16777248:56+90:6");
    setKey(c.Keys[1], 2, 2, "2||Command+Shift+Option+Z|x");
    setKey(c.Keys[2], 3, 3, "3|Command+Shift|10+1");
    setKey(c.Keys[3], 6, 601, "6|1|Krita|/usr/bin/krita");
    setKey(c.Keys[4], 2, 602, "");
    remotestate::SetKeySet(common(), 2);
    common().Rings[0].color = 5;
    common().Rings[0].colorbright = 2;
    remotestate::SetDialMode(common(), 1);
    // The page shows set A; the refresh analyses the live set C.
    page->OnSelectTabButton(0);
    // The shown set's data is kept to compare after the refresh, which reads another set.
    const QString shownData = page->KeyPicker(1)->data();

    page->ReFlashOLEDForReset();
    const QStringList s = sent();
    // One colour, the application's name, the set's name and eight key labels make eleven.
    ASSERT_EQ(s.size(), 11);
    EXPECT_EQ(s[0], QStringLiteral("colour 170 100 0"));
    // Live mode 1 reads Rings[0], whose colour 5 at brightness 2 gives 170, 100, 0.
    EXPECT_EQ(s[1], QStringLiteral("text 5 1 'OTHER'"));
    // Set C has no name of its own, so its default name is sent, with a dash in front.
    EXPECT_EQ(s[2], QStringLiteral("text 6 1 '-Set C'"));
    EXPECT_EQ(s[3], QStringLiteral("text 0 1 'Ctrl+Shift+Z'"));
    // The full text has 16 characters and the label holds 15, so the Z is gone.
    EXPECT_EQ(s[4], QStringLiteral("text 0 2 'Ctrl+Shift+Alt+'"));
    EXPECT_EQ(s[5], QStringLiteral("text 0 3 'Ctrl+Shift'"));
    EXPECT_EQ(s[6], QStringLiteral("text 0 4 'Krita'"));
    EXPECT_EQ(page->KeyPicker(1)->data(), shownData) << "the pickers keep the shown set's data";

    // The pickers of set C show the same texts.
    page->OnSelectTabButton(2);
    // The picker's label and second line come from the same analysis as the screen text, so they
    // match what was sent above.
    EXPECT_EQ(page->KeyPicker(3)->findChild<FixLengTextLabel *>("NCMBLabel1")->text(), QStringLiteral("Ctrl+Shift"));
    EXPECT_EQ(page->KeyPicker(3)->secondLine(), QStringLiteral("Ctrl+Shift"));
    EXPECT_EQ(page->KeyPicker(4)->secondLine(), QStringLiteral("Krita"));

    // A shown profile that is not live sends nothing, not even the colour.
    driver.clear();
    page->OnSelectAppItem(kKrita, 2, false);
    page->ReFlashOLEDForReset();
    EXPECT_TRUE(sent().isEmpty());
}

// ------------------------------------------------------------ dial-mode tiles

TEST_F(RemotePageTest, TilesShowTheModesInClickOrder)
{
    // Place 1 belongs to the second mode, place 2 to the first, place 3 to the fourth and place 4
    // to the third. Swapping pairs is its own inverse, so the ids expected on the tiles are the
    // same numbers.
    const int orders[] = {2, 1, 4, 3};
    for (int m = 0; m < 4; ++m) {
        common().Rings[m].orderid = int16_t(orders[m]);
        common().Rings[m].enable = true;
        common().Rings[m].id = 1;
        common().Rings[m].color = int16_t(m + 1);
        copyText(common().Rings[m].name, "");
    }
    // Mode 3 gets its own key combinations and stands in place 4, so its text is expected on
    // Tile(3).
    common().Rings[2].id = 4;
    copyText(common().Rings[2].data, "4||Command+Z|Command+Shift+Z|16777250:55+90:6|16777250:55+16777248:56+90:6");
    common().Rings[3].enable = false;
    page->LoadConfigToDialClickSequence();
    const int expected[] = {2, 1, 4, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(page->Tile(i)->WidgetID(), expected[i]) << i;
    EXPECT_EQ(page->Tile(3)->findChild<FixLengTextLabel *>("RemoteSeModeLabel2")->text(), QStringLiteral("Ctrl+Z,Ctrl+Shift+Z"));
    EXPECT_EQ(page->Tile(0)->findChild<FixLengTextLabel *>("RemoteSeModeLabel2")->text(), QStringLiteral("Scroll"));
    // The name is empty, so the tile falls back to the mode's number, not to its place in the row.
    EXPECT_EQ(page->Tile(0)->findChild<FixLengTextLabel *>("RemoteSeModeLabel1")->text(), QStringLiteral("Mode 2"));
    // Tile(0) shows mode 2, which was given colour 2 above.
    EXPECT_EQ(page->Tile(0)->CircleColor(), QStringLiteral("border:2px solid #0055FE;"));
    // Mode 4 is the disabled one and stands in place 3, so the disabled look moves with the mode.
    EXPECT_FALSE(page->Tile(2)->WidgetEnabled());
    EXPECT_TRUE(page->Tile(3)->WidgetEnabled());

    // Another profile whose third mode has no place: no tile keeps this one's modes.
    tagRemoteAppConfigNode &krita = *remote->AppConfigs.value(kKrita);
    for (int m = 0; m < 4; ++m)
        krita.Rings[m].orderid = int16_t(m + 1);
    // Place 3 is now taken by no mode. Tile(3) is expected to be empty as well, although mode 4
    // still has place 4.
    krita.Rings[2].orderid = 0;
    page->OnSelectAppItem(kKrita, 2, false);
    EXPECT_EQ(page->Tile(2)->findChild<FixLengTextLabel *>("RemoteSeModeLabel2")->text(), QString());
    EXPECT_EQ(page->Tile(3)->findChild<FixLengTextLabel *>("RemoteSeModeLabel2")->text(), QString());
    EXPECT_EQ(page->Tile(1)->WidgetID(), 2);
}

TEST_F(RemotePageTest, ATileSignalsHoverLeaveAndPress)
{
    // The tile stands alone without a page, with mode number 3, which its press signal has to
    // carry.
    RemoteDialClickSeqWidget tile(3, nullptr);
    QWidget *area = tile.findChild<QWidget *>("RemoteSeModeWidget");
    QSignalSpy hover(&tile, &RemoteDialClickSeqWidget::DialSeqWidgetHover);
    QSignalSpy leave(&tile, &RemoteDialClickSeqWidget::DialSeqWidgetLeave);
    QSignalSpy press(&tile, &RemoteDialClickSeqWidget::DialSeqWidgetMousePress);

    tile.SetCircleColor(QStringLiteral("border:2px solid #FFFFFF;"));
    // A white circle is drawn in grey on the tile, while the hover signal below still reports the
    // white style that was set.
    EXPECT_TRUE(tile.findChild<QLabel *>("RemoteSeModeLabel0")->styleSheet().contains(QLatin1String("rgba(195,195,195,1)")));
    send(area, QEvent::Enter);
    ASSERT_EQ(hover.size(), 1);
    EXPECT_EQ(hover[0][0].toString(), QStringLiteral("border:2px solid #FFFFFF;"));
    // The press signal comes with the release of the button, and needs the pointer to have entered
    // before.
    send(area, QEvent::MouseButtonRelease);
    ASSERT_EQ(press.size(), 1);
    EXPECT_EQ(press[0][0].toInt(), 3);
    // A release after leaving emits nothing.
    send(area, QEvent::Leave);
    EXPECT_EQ(leave.size(), 1);
    send(area, QEvent::MouseButtonRelease);
    EXPECT_EQ(press.size(), 1);

    // A disabled tile: no hover, but a press, so that its mode can be opened.
    tile.SetWidgetEnable(false);
    EXPECT_TRUE(tile.findChild<QLabel *>("RemoteSeModeLabel0")->isHidden());
    // Entering a disabled tile emits no hover but still changes its look and makes it ready for a
    // press, so the release below counts as the second one.
    send(area, QEvent::Enter);
    EXPECT_EQ(hover.size(), 1);
    EXPECT_TRUE(tile.styleSheet().contains(QLatin1String("rgba(254, 191, 0, 0.3)")));
    send(area, QEvent::MouseButtonRelease);
    EXPECT_EQ(press.size(), 2);
}

// ------------------------------------------------------------ battery, names, echoes

TEST_F(RemotePageTest, TheLowBatteryNoticeComesOncePerDischarge)
{
    QSignalSpy notices(page.get(), &RemoteWidget::QStringAndIntSignals);
    // The notice comes at 19, stays away for 18 and 19, is allowed again by 21 and comes once more
    // at 15. That makes two.
    for (int level : {25, 19, 18, 19, 21, 15})
        page->SetBatteryValue(level, 0);
    ASSERT_EQ(notices.size(), 2);
    // The number sent is 1000 plus the battery level, so the receiver gets kind and level in one
    // value.
    EXPECT_EQ(notices[0][1].toInt(), 1019);
    EXPECT_EQ(notices[1][1].toInt(), 1015);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("My Keyvane"));
    notices.clear();
    // The same levels again, starting from 25, but with 1 as the second argument, which keeps the
    // notice away.
    for (int level : {25, 19, 18, 19, 21, 15})
        page->SetBatteryValue(level, 1);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(RemotePageTest, ANewDisplayNameIsStoredAndAnnounced)
{
    QSignalSpy emitted(page.get(), &RemoteWidget::QStringAndIntSignals);
    page->OnSelectAppItem(kKrita, 2, false);
    // The name is stored under the application's path, so an application must be selected before
    // it can be edited.
    page->onEditApplicationNameNotes(QStringLiteral("Painting"), QStringLiteral("evenings"));
    EXPECT_EQ(child<QLabel>("RemoteAPPNameLabel")->text(), QStringLiteral("Painting"));
    ASSERT_TRUE(CGlobalData::EditAppMap.contains(kKrita));
    // bStored is 0 after the first edit and non-zero after the second edit of the same path.
    EXPECT_EQ(CGlobalData::EditAppMap.value(kKrita).bStored, 0);
    ASSERT_EQ(emitted.size(), 1);
    // 999 tells the receiver that the text is a new display name; battery notices use the same
    // signal with 1000 and more.
    EXPECT_EQ(emitted[0][1].toInt(), 999);
    EXPECT_EQ(emitted[0][0].toString(), QStringLiteral("Painting"));
    page->onEditApplicationNameNotes(QStringLiteral("Paint"), QString());
    EXPECT_NE(CGlobalData::EditAppMap.value(kKrita).bStored, 0);
    EXPECT_TRUE(config().contains("Paint")) << "config.xml holds the name";
    // A store loaded afresh reads it back.
    CGlobalData::EditAppMap.clear();
    // The map was emptied, so the name can only come from config.xml. The comparison is exact,
    // where the search above would also match "Painting".
    ASSERT_TRUE(store->LoadEditApplist());
    EXPECT_EQ(CGlobalData::EditAppMap.value(kKrita).Name, QStringLiteral("Paint"));
}

// These setters take over a value without passing it on: the record and the marks change, but no
// command goes out and config.xml stays byte for byte the same.
TEST_F(RemotePageTest, EchoesOnlyStore)
{
    const QByteArray before = config();
    page->UpdateSleepTimeForRemote(45);
    EXPECT_EQ(remote->SleepTime, 45);
    page->UpdateOledBrightness(2);
    // Brightness 2 is choice 503, and orientation 2 below is choice 103: both groups of choices
    // start at a number ending in 01 for value 0.
    EXPECT_EQ(page->GetOledBright(), 503);
    remote->rotation = 2;
    const RemoteWidget::CustomizeMarks marks = page->GetCustomizeMarks();
    EXPECT_EQ(marks.orientation, 103);
    EXPECT_EQ(marks.sleep, 301);
    EXPECT_EQ(marks.brightness, 503);
    page->UpdateSleepTimeForRemote(150);
    EXPECT_EQ(page->GetCustomizeMarks().sleep, 304) << "above 120 minutes marks 120";
    page->UpdateSleepTimeForRemote(0);
    EXPECT_EQ(page->GetCustomizeMarks().sleep, 305);
    EXPECT_TRUE(driver.commands().isEmpty());
    EXPECT_EQ(config(), before);
}

// ------------------------------------------------------------ the page's slot

TEST_F(RemotePageTest, NothingGoesOutWithoutADeviceServingThisRemote)
{
    // A device object can be present in the slot and still not serve this remote, so a check for
    // null is not enough.
    auto penTablet = std::make_unique<CTablet>();
    penTablet->m_pDevicesXMLData = tabletRecord();
    struct Case
    {
        const char *what;
        int slot;
        CTablet *device;
    };
    // Slot 0 still holds the fixture's working device throughout. A page that fell back to it for
    // a bad slot would send commands and fail the test.
    const Case cases[] = {
        {"slot -1, before the window sets it", -1, nullptr},
        {"an empty slot", 1, nullptr},
        {"a slot out of range", 7, nullptr},
        {"a slot now holding a pen tablet", 1, penTablet.get()},
    };
    remotestate::SetKeySet(common(), 0);
    const QByteArray before = config();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CGlobalData::TabletArray[1] = c.device;
        // Each row gets a new page, since the slot is -1 only until SetCurrentDeviceNum is called
        // for the first time.
        auto fresh = std::make_unique<RemoteWidget>(remote);
        if (c.slot != -1)
            fresh->SetCurrentDeviceNum(c.slot);
        // From here each way to the device is tried in turn: both kinds of profile made live, a
        // key, the screen refresh, orientation, brightness and the save button.
        fresh->OnSelectAppItem(kKrita, 2, true);
        fresh->OnSelectAppItem(kKrita, 1, true);
        fresh->OnNumberComboxChange(2, 2, 110, QString());
        fresh->ReFlashOLEDForReset();
        fresh->OnRemoteChangeVerticalDisplay();
        fresh->SetOledBrightness(502);
        fresh->on_RemoteSaveBtn_clicked();
        EXPECT_EQ(common().Sets[0].Keys[1].Actid, 110) << "the record still changes";
        EXPECT_TRUE(driver.commands().isEmpty());
        // Saving needs the device as well, so even the save button leaves config.xml as it was.
        EXPECT_EQ(config(), before);
    }
    // The slot is emptied while the pen tablet still exists; it is destroyed at the end of this
    // test, and the array would keep a dangling pointer.
    CGlobalData::TabletArray[1] = nullptr;
}

TEST_F(RemotePageTest, MakerDefaultsByApplicationAndGroup)
{
    auto defaults = std::make_unique<tagRemoteAppConfigNode>();
    page->OnSelectAppItem(kPhotoshop, 2, false);
    // The defaults are found by the application now selected on the page, so the selection must
    // come first.
    ASSERT_TRUE(page->GetDefalutRemoteAppConfig(defaults.get()));
    EXPECT_STREQ(defaults->Sets[1].Keys[2].data, "2|Hand|space|32:49");

    // Krita has none: only a remote of default group 2 falls back to "otherqz".
    page->OnSelectAppItem(kKrita, 2, false);
    // The marker text shows that a failed lookup leaves the caller's record alone.
    putText(defaults->path, sizeof defaults->path, "untouched");
    remote->defaultgroup = 0;
    EXPECT_FALSE(page->GetDefalutRemoteAppConfig(defaults.get()));
    EXPECT_STREQ(defaults->path, "untouched");
    remote->defaultgroup = 2;
    ASSERT_TRUE(page->GetDefalutRemoteAppConfig(defaults.get()));
    // The marker is gone: the fallback record's own path has replaced it, along with its keys.
    EXPECT_STREQ(defaults->path, "OTHER");
    const tagRemoteAppConfigNode &other = *CGlobalData::PreDefaultAppMap.value(QStringLiteral("otherqz"))->pRemote;
    EXPECT_STREQ(defaults->Sets[0].Keys[0].data, other.Sets[0].Keys[0].data);
    EXPECT_EQ(defaults->Sets[0].Keys[0].Actid, other.Sets[0].Keys[0].Actid);
}
