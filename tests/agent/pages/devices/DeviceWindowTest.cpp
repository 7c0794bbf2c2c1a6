// Devices arriving at and leaving the real window: pages, entries, tiles and
// picker buttons, the current device, the cable notice and the hand-over
// between the dongle and the cable.

#include "WindowFixture.h"

#include "agent/functions/pickers/RadialDialog.h"
#include "agent/pages/devices/ActionMessages.h"
#include "agent/pages/display/PreferencesMapping.h"

#include "agent/widgets/BatteryWidget.h"
#include "agent/widgets/QPrefenceItemWidget.h"
#include "agent/widgets/TipsToolButton.h"
#include "agent/widgets/TipsWidget.h"
#include "agent/widgets/WireHPMessage.h"
#include "platform/LoginSession.h"

#include "ui_PentabletWidget.h"

#include <QCheckBox>
#include <memory>
#include <QTest>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {
// The last four digits repeat the product id passed to listedDevice() next to it, as 5201 with
// 0x5201. The same string is given to notify() and reportsTo(), so all of them mean one device.
constexpr const char *kTablet = "M5c1028bd5201";
constexpr const char *kDongle = "M5c1028bd5211";
constexpr const char *kRemote = "M5c1028bd5202";
} // namespace

TEST_F(DeviceWindowTest, AtStartATabletAndADongleTakeTheirSlotsAndTheTabletItsPageEntryAndTiles)
{
    // The order of the list decides the slots checked below: the tablet, listed first, gets slot 0
    // and the dongle slot 1.
    driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12), listedDevice(2, 0x5211, kDongle, "dongle", 0x80)};
    openWindow();

    CTablet *tablet = CGlobalData::TabletArray[0];
    ASSERT_NE(tablet, nullptr);
    ASSERT_NE(CGlobalData::TabletArray[1], nullptr);
    EXPECT_EQ(CGlobalData::TabletArray[1]->DeviceTypeCode(), 0x80);
    EXPECT_EQ(window->CurrentDevice(), tablet);
    // Two slots are taken but there is one page: a dongle without a tablet behind it has an object
    // and nothing to show for it.
    ASSERT_EQ(window->devicePages().size(), 1);
    PentabletWidget *page = window->devicePages()[0];
    EXPECT_EQ(page->GetWidgetTablet(), tablet);
    EXPECT_EQ(ui->tabWidget->widget(1), page);
    EXPECT_EQ(window->pageOf(ui->listWidget_left->item(1)), page);
    // The name is read back from the entry, so the list comparison checks the order of the entries
    // and not the wording. An empty name would pass that comparison, hence the separate check.
    const QString name = ui->listWidget_left->item(1)->text();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(listTexts(), (QStringList{"Home", name, "3-Button Pen", "Thin Pen", "|", "Preferences"}));
    EXPECT_TRUE(ui->listWidget_left->isEnabled());
    // The digits before ".png" are the device's type code in hex, 0x12 here. The tiles put the
    // thin pen before the large one, the reverse of the list on the left.
    EXPECT_EQ(tileIcons(), (QStringList{"Home_PenTablet12.png", "Thin Pen12.png", "Large Pen12.png"}));
    EXPECT_TRUE(ui->widget_home_1->battery()->isHidden()) << "no gauge before the first reading";
    EXPECT_TRUE(ui->widget_home_1->renameButton()->isHidden());
    EXPECT_EQ(ui->preference_items->models().size(), 1);
    const QList<SentReport> toDongle = reportsTo(kDongle);
    ASSERT_FALSE(toDongle.isEmpty());
    EXPECT_EQ(toDongle[0].report.left(3), hex("02 B8 01"));

    // A battery report for the tablet reaches its tile; one for a slot
    // without a page changes nothing.
    window->ReceivActionMsg(0, 802, 64);
    EXPECT_FALSE(ui->widget_home_1->battery()->isHidden());
    bool charging = false;
    // charging starts out false, so finding it true afterwards shows that the gauge itself
    // answered so after message 802.
    EXPECT_EQ(ui->widget_home_1->battery()->GetBatteryValue(charging), 64);
    EXPECT_TRUE(charging);
    EXPECT_EQ(page->form()->PenTabletBattery->GetBatteryValue(charging), 64);
    // Slot 1 holds the dongle and no device was listed for slot 7. The 12 differs from the 64
    // already shown, so a reading that strayed to the tile would be noticed.
    window->ReceivActionMsg(1, 801, 12);
    window->ReceivActionMsg(7, 801, 12);
    EXPECT_EQ(ui->widget_home_1->battery()->GetBatteryValue(charging), 64);
}

TEST_F(DeviceWindowTest, UnpluggingTheTabletTakesEverythingOfItAndKeepsTheListForTheRemote)
{
    driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12), listedDevice(2, 0x5202, kRemote, "remote", 0x21)};
    openWindow();
    ASSERT_EQ(window->devicePages().size(), 1);
    ASSERT_EQ(window->remotePages().size(), 1);
    const QString tabletName = ui->listWidget_left->item(1)->text();
    const QString remoteName = QString::fromUtf8(window->remotePages()[0]->GetRemoteXmlData()->name);
    EXPECT_EQ(listTexts(), (QStringList{"Home", tabletName, "3-Button Pen", "Thin Pen", remoteName, "|", "Preferences"}));
    EXPECT_EQ(tileIcons(), (QStringList{"Home_PenTablet12.png", "Thin Pen12.png", "Large Pen12.png", "Remote21.png"}));
    EXPECT_FALSE(ui->widget_home_4->renameButton()->isHidden());
    // Baseline for both departures. The tablet takes three list entries and three tiles with it
    // but a single tab, because its pens have no tab of their own to lose; the remote then takes
    // one more.
    const int tabs = ui->tabWidget->count();

    // The open entry is one that is about to be removed, so the window has to fall back to Home by
    // itself.
    ui->listWidget_left->setCurrentRow(2); // the large pen's page
    // Action 2 announces a departure; the tests below use 1 for an arrival.
    notify("tablet", 2, kTablet);
    EXPECT_EQ(CGlobalData::TabletArray[0], nullptr);
    EXPECT_TRUE(window->devicePages().isEmpty());
    EXPECT_EQ(window->CurrentDevice(), nullptr);
    EXPECT_EQ(ui->tabWidget->count(), tabs - 1);
    // Preferences keeps its place but listTexts() now puts a dash before it: the picker has no
    // model left, and a remote does not supply one.
    EXPECT_EQ(listTexts(), (QStringList{"Home", remoteName, "|", "-Preferences"}));
    EXPECT_EQ(tileIcons(), QStringList{"Remote21.png"});
    EXPECT_TRUE(ui->preference_items->models().isEmpty());
    EXPECT_EQ(ui->listWidget_left->currentItem(), window->homeItem());
    EXPECT_TRUE(ui->listWidget_left->isEnabled());

    notify("remote", 2, kRemote);
    EXPECT_TRUE(window->remotePages().isEmpty());
    EXPECT_TRUE(tileIcons().isEmpty());
    // The list stays usable as long as one device is there, even a remote alone, and is disabled
    // when the last one goes.
    EXPECT_FALSE(ui->listWidget_left->isEnabled());
    EXPECT_EQ(ui->tabWidget->count(), tabs - 2);
}

TEST_F(DeviceWindowTest, TheCableNoticeRunsAfterTheArrivalOnceUntilTickedAndAccepted)
{
    driver->devices = {listedDevice(1, 0x5211, kDongle, "dongle", 0x80, 0)};
    openWindow();
    CTablet *dongle = CGlobalData::TabletArray[0];
    ASSERT_NE(dongle, nullptr);
    dongle->m_bDongleFlag = 1;

    int shown = 0;
    bool tick = false;
    // The answer is queued, not given inside the signal. box is captured by value because the
    // outer call has returned by then, tick by reference so that the later change to true is seen,
    // and box as the timer's context drops the call if the box is destroyed first.
    QObject::connect(window.get(), &MainWindow::cableNoticeOpened, [&](QWidget *box) {
        ++shown;
        QTimer::singleShot(0, box, [box, &tick] {
            auto *notice = static_cast<WireHPMessage *>(box);
            if (tick)
                notice->findChild<QCheckBox *>(QStringLiteral("WiredConnectionTips1"))->click();
            // 1 is QDialog::Accepted. Accepting without the tick does not silence the notice: the
            // next arrival raises shown from 1 to 2.
            notice->done(1);
        });
    });
    window->onPenTabletDeviceConnect(0, 0);
    EXPECT_EQ(shown, 0); // not inside the device object's signal
    window->onPenTabletDeviceConnect(0, 0);
    // The wait runs the event loop, which both the deferred notice and the queued answer need.
    QTest::qWait(20);
    EXPECT_EQ(shown, 1); // one box for both
    EXPECT_TRUE(window->devicePages().isEmpty());

    tick = true;
    window->onPenTabletDeviceConnect(0, 0);
    QTest::qWait(20);
    EXPECT_EQ(shown, 2);
    // The tick was accepted in the box before, so this arrival must leave the count at 2.
    window->onPenTabletDeviceConnect(0, 0);
    QTest::qWait(20);
    EXPECT_EQ(shown, 2);
}

TEST_F(DeviceWindowTest, APairedTabletsPageMovesToItsCableAndBack)
{
    // The page belongs to the dongle's object in slot 0 at first, since the tablet is reached
    // through it.
    openOnDongleWithPairedTablet(kDongle, kTablet);
    CTablet *dongle = CGlobalData::TabletArray[0];
    ASSERT_NE(dongle, nullptr);
    ASSERT_EQ(window->devicePages().size(), 1);
    EXPECT_EQ(window->devicePages()[0]->GetWidgetTablet(), dongle);
    EXPECT_EQ(window->CurrentDevice(), dongle);

    driver->devices << listedDevice(2, 0x5201, kTablet, "tablet", 0x12);
    // Forgetting the earlier commands ties the "tbF " command checked below to the hand-over.
    driver->clear();
    notify("tablet", 1, kTablet);
    CTablet *cable = CGlobalData::TabletArray[1];
    ASSERT_NE(cable, nullptr);
    // Still one page: the existing place in the window changes its owner from slot 0 to slot 1,
    // and no second page, picker button or set of tiles appears for the same tablet.
    ASSERT_EQ(window->devicePages().size(), 1);
    EXPECT_EQ(window->devicePages()[0]->GetWidgetTablet(), cable);
    EXPECT_EQ(window->CurrentDevice(), cable);
    EXPECT_FALSE(driver->commandsOf("tbF ").isEmpty());
    EXPECT_EQ(ui->preference_items->models().size(), 1);
    EXPECT_EQ(tileIcons(), (QStringList{"Home_PenTablet12.png", "Thin Pen12.png", "Large Pen12.png"}));

    notify("tablet", 2, kTablet);
    EXPECT_EQ(CGlobalData::TabletArray[1], nullptr);
    ASSERT_EQ(window->devicePages().size(), 1);
    EXPECT_EQ(window->devicePages()[0]->GetWidgetTablet(), dongle);
    EXPECT_EQ(window->CurrentDevice(), dongle);
    // The dongle has its tablet's settings when the cable goes, which the returning page needs.
    EXPECT_NE(dongle->GetTabletXMLData(), nullptr);
    EXPECT_EQ(tileIcons(), (QStringList{"Home_PenTablet12.png", "Thin Pen12.png", "Large Pen12.png"}));
}

// The pen tablet behind a dongle leaves it: the dongle's object stays, its
// tablet part goes. What held that part lets go of it first; under the
// sanitizers a write into the freed part would end the test.
TEST_F(DeviceWindowTest, WhatHeldThePenTabletBehindADongleLetsGoWhenTheTabletLeavesIt)
{
    // The description of the paired tablet is kept because DelDevice() below is told with it which
    // part of the dongle to drop.
    const tagDeviceInfo paired = openOnDongleWithPairedTablet(kDongle, kTablet);
    CTablet *dongle = CGlobalData::TabletArray[0];
    ASSERT_NE(dongle, nullptr);
    ASSERT_EQ(window->CurrentDevice(), dongle);
    PreferencesMapping *mapping = ui->widget_mapping;
    // Two holders of the tablet are set up before it leaves: the mapping page here and the radial
    // menu opened by the message below.
    mapping->InitTablet(dongle, false);
    ASSERT_EQ(mapping->Tablet(), dongle);
    window->ReceivActionMsg(0, pages::kMsgRadialMenu, 0);
    RadialDialog *menu = window->radialMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    // Taken after both holders are set up, so a later difference can only come from the choices
    // made after the tablet has left.
    const QByteArray before = config();

    dongle->DelDevice(paired);
    EXPECT_EQ(CGlobalData::TabletArray[0], dongle);
    EXPECT_EQ(dongle->GetTabletXMLData(), nullptr);
    EXPECT_EQ(mapping->Tablet(), nullptr);
    EXPECT_FALSE(menu->isVisible());
    // These slots are called directly, with no tablet set on the page; they have to return without
    // touching the freed part or the stored settings.
    mapping->on_comb_tablet_activated(0);
    mapping->on_comb_tablet_activated(2);
    mapping->on_comb_screen_activated(0);
    EXPECT_EQ(config(), before) << "the page's choices reach no device";
}

TEST_F(DeviceWindowTest, AnOpenHelpNoteClosesWhenItsDeviceGoes)
{
    driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12)};
    openWindow();
    // The button sits on the Preferences page, which has to be open for the click to reach it.
    ui->listWidget_left->setCurrentItem(window->preferencesItem());
    QTest::mouseClick(ui->DisBtnTipsButton, Qt::LeftButton);
    TipsWidget *note = ui->DisBtnTipsButton->note();
    ASSERT_TRUE(note->isVisible());

    notify("tablet", 2, kTablet);
    EXPECT_FALSE(note->isVisible());
    // The button must come up together with the note, or it would look as if the note were still
    // open.
    EXPECT_FALSE(ui->DisBtnTipsButton->isPressed());
}

TEST_F(DeviceWindowTest, InARemoteSessionEveryDeviceIsMarkedAndThePenDisplayPageTakesThatCase)
{
    platform::TestLoginSession session;
    session.remote = true;
    platform::setLoginSession(&session);
    // A shared_ptr runs its deleter even for a null pointer, so this restores the session on every
    // way out, a failed ASSERT included. It is declared after session and therefore destroyed
    // before it, so the platform is not left pointing at a dead object.
    const std::shared_ptr<void> restore(nullptr, [](void *) { platform::setLoginSession(nullptr); });
    driver->devices = {listedDevice(1, 0x520A, "M5c1028bd520a", "display", 0x30)};
    openWindow();
    CTablet *display = CGlobalData::TabletArray[0];
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->m_bRemoteDesktop, 1); // found at start
    // 0x30 is the type code the display was listed with. In a remote session its page disables the
    // brightness slider and shows a help button instead.
    window->onSelectpreferenceItem(0x30, 1);
    EXPECT_FALSE(ui->TeskBrightSlider->isEnabled());
    EXPECT_FALSE(ui->PreferTipsButton4->isHidden());

    driver->devices << listedDevice(2, 0x5201, kTablet, "tablet", 0x12);
    notify("tablet", 1, kTablet);
    ASSERT_NE(CGlobalData::TabletArray[1], nullptr);
    EXPECT_EQ(CGlobalData::TabletArray[1]->m_bRemoteDesktop, 1); // arrived later

    // A local session marks nothing.
    session.remote = false;
    // The same session object is changed in place, so its state is read anew when a device
    // arrives. Slots 0 and 1 are taken, which puts the remote in slot 2.
    driver->devices << listedDevice(3, 0x5202, kRemote, "remote", 0x21);
    notify("remote", 1, kRemote);
    ASSERT_NE(CGlobalData::TabletArray[2], nullptr);
    EXPECT_EQ(CGlobalData::TabletArray[2]->m_bRemoteDesktop, 0);
}
