// The pen pages' customize menus with the mouse-mode speed, and the radial
// menu page, on the real window over the in-process driver.

#include "WindowFixture.h"

#include "agent/functions/pickers/NumberCombox.h"
#include "agent/pages/devices/CustomizeMenu.h"
#include "agent/store/XMLValues.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QTimer>

using namespace quill;
using namespace quill::test;

namespace {

// Drives the real window with one listed tablet and checks what the user's choices leave behind:
// the tablet's settings in memory, the commands the driver receives, and the state of the widgets.
// Each test starts with openWithTablet, which fills the tablet pointer that config_ and the tests
// read. Tests stage a setting by writing it directly, then open the menu or call the window, so
// the value must be in place before the click that shows it.
constexpr const char *kTablet = "M5c1028bd5201";

class PenOptions : public DeviceWindowTest
{
protected:
    CTablet *tablet = nullptr;

    void openWithTablet()
    {
        // The device is listed before the window opens, so it is already in slot 0 of TabletArray
        // when the window is up.
        driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12)};
        openWindow();
        QApplication::setActiveWindow(window.get());
        QTest::qWait(10);
        tablet = CGlobalData::TabletArray[0];
        ASSERT_NE(tablet, nullptr);
        // Drops what opening the window sent, so later command counts start from zero.
        driver->clear();
    }
    tagTabletConfig &config_() { return tablet->GetTabletXMLData()->TabletConfig; }
};

} // namespace

TEST_F(PenOptions, TiltOffIsStoredAndSentAndTheMenusAreIndependent)
{
    openWithTablet();
    // The setting is inverted against the check box: 1 means tilt is off, so the box shows
    // unchecked.
    config_().ThinPen_DisablePenTilt = 1;
    ui->TPenCustomMenuBtn->click();
    CustomizeMenu *thin = window->customizeMenu(1);
    ASSERT_NE(thin, nullptr);
    EXPECT_FALSE(thin->row(1)->checkBox()->isChecked());
    EXPECT_TRUE(thin->row(4)->isHidden());
    ui->LPenCustomMenuBtn->click();
    CustomizeMenu *large = window->customizeMenu(0);
    ASSERT_NE(large, thin);
    EXPECT_TRUE(large->row(1)->checkBox()->isChecked());

    // Cleared again so that the single command counted below can only come from the toggle.
    driver->clear();
    large->row(1)->checkBox()->setChecked(false);
    EXPECT_EQ(config_().LargePen_DisablePenTilt, 1);
    EXPECT_EQ(driver->commandsOf("tbF`").size(), 1);
    EXPECT_TRUE(config().contains("DisablePenTilt"));
}

TEST_F(PenOptions, MouseModeAsksForTheSpeedAndCancelLeavesItOff)
{
    openWithTablet();
    config_().LargePen_Speed = 0;
    ui->LPenCustomMenuBtn->click();
    CustomizeMenu *menu = window->customizeMenu(0);
    ASSERT_NE(menu, nullptr);
    int openedAt = -1;
    bool accept = false;
    QObject::connect(menu, &CustomizeMenu::speedDialogOpened, [&](MouseModeSpeed *dialog) {
        openedAt = dialog->GetMouseSpeed();
        // The answer is queued because the dialog has only just been announced; it runs once the
        // dialog's event loop turns. Capturing accept by reference lets one connection cancel the
        // first time and confirm the second.
        QTimer::singleShot(0, dialog, [dialog, &accept] {
            dialog->slider()->setValue(7);
            if (accept)
                dialog->okButton()->click();
            else
                dialog->reject();
        });
    });
    menu->row(3)->checkBox()->setChecked(true);
    EXPECT_EQ(openedAt, 1); // a stored 0 shows as 1
    EXPECT_EQ(config_().LargePen_RelativeCoords, 0);
    EXPECT_FALSE(menu->row(3)->checkBox()->isChecked());
    EXPECT_TRUE(driver->commandsOf("tbF`").isEmpty());

    accept = true;
    // This toggles only because cancelling put the box back to unchecked; setChecked with an
    // unchanged state emits nothing.
    menu->row(3)->checkBox()->setChecked(true);
    EXPECT_EQ(config_().LargePen_RelativeCoords, 1);
    EXPECT_EQ(config_().LargePen_Speed, 7);
    EXPECT_EQ(driver->commandsOf("tbF`").size(), 1);

    // Unchecking switches it off at once, without a question.
    openedAt = -1;
    // openedAt was put back to -1, a value that stays only if no dialog opens.
    menu->row(3)->checkBox()->setChecked(false);
    EXPECT_EQ(openedAt, -1);
    EXPECT_EQ(config_().LargePen_RelativeCoords, 0);
}

TEST_F(PenOptions, RadialDefaultItemResetAndOpenMenu)
{
    openWithTablet();
    tagRadial_XMLData &radial = tablet->m_pDevicesXMLData->RadialData;
    radial.DefaultItems[2].node.id = 4;
    radial.DefaultItems[2].node.Actid = 55;
    xmlvalue::putUtf8(radial.DefaultItems[2].node.data, QStringLiteral("item three"));
    // Item numbers count from 1 and the arrays from 0: item 3 takes DefaultItems[2], so action 55
    // is stored, not the 10 passed here.
    window->OnRadialNumberComboxChange(3, 0, 10, QString());
    const tagKeyNode &item = radial.Common.Sets[0].Items[2].node;
    EXPECT_EQ(item.id, 4);
    EXPECT_EQ(item.Actid, 55);
    EXPECT_STREQ(item.data, "item three");
    EXPECT_EQ(ui->RadialCMB3->currentId(), 55);

    // Item 3 already equals its default, so every item is first set to 99 to make the reset
    // visible: index 2 must go from 99 back to 55.
    for (int i = 0; i < kRadialItemCount; ++i)
        radial.Common.Sets[0].Items[i].node.Actid = 99;
    window->ResetRadialSetting();
    for (int i = 0; i < kRadialItemCount; ++i)
        EXPECT_EQ(radial.Common.Sets[0].Items[i].node.Actid, radial.DefaultItems[i].node.Actid) << i;
    EXPECT_EQ(ui->RadialCMB3->currentId(), 55);
}

TEST_F(PenOptions, TheMenusCloseAndAreForgottenWhenTheLastPenDeviceLeaves)
{
    openWithTablet();
    ui->LPenCustomMenuBtn->click();
    ui->TPenCustomMenuBtn->click();
    // QPointer turns null when its menu is destroyed, which a plain pointer could not show.
    QPointer<CustomizeMenu> large = window->customizeMenu(0);
    QPointer<CustomizeMenu> thin = window->customizeMenu(1);
    ASSERT_TRUE(large && thin);
    ASSERT_TRUE(large->isVisible() && thin->isVisible());

    notify("tablet", 2, kTablet);
    ASSERT_EQ(window->CurrentDevice(), nullptr);
    EXPECT_EQ(window->customizeMenu(0), nullptr);
    EXPECT_EQ(window->customizeMenu(1), nullptr);
    // Objects released with deleteLater are destroyed only when this event is delivered, and no
    // event loop runs here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(large.isNull());
    EXPECT_TRUE(thin.isNull());
}
