// The profiles following the front application through the workspace
// double, the window's first activation, and the reload after the system
// wakes, on the real window.

#include "WindowFixture.h"

#include <QSignalSpy>

using namespace quill;
using namespace quill::test;

namespace {

constexpr const char *kTablet = "M5c1028bd5201";
constexpr const char *kDongle = "M5c1028bd5211";
const QString kPaint = QStringLiteral("/Applications/Paint.app");

// Each test fills driver->devices before the window is made and then judges by a running count of
// reports to the tablet. In the wake test the slots of CGlobalData::TabletArray follow the order
// of that list: the tablet in 0, the dongle in 1.
class WakeAndSwitching : public DeviceWindowTest
{
protected:
    // The path has to be set before the call: the name passed is the same "front" each time, so
    // the workspace double is what tells one application from the next.
    void activate(const QString &path)
    {
        driver->workspace.setFrontApplicationPath(path);
        window->ReceiceApplicationActiveName("front");
    }
    QList<QByteArray> lights() const
    {
        // Matching on the four leading bytes keeps other reports to the tablet out of the counts.
        // The list grows until driver->clear(), so the tests compare totals, not single steps.
        QList<QByteArray> out;
        for (const SentReport &r : reportsTo(kTablet))
            if (r.report.startsWith(hex("02 B4 01 01")))
                out << r.report;
        return out;
    }
};

} // namespace

TEST_F(WakeAndSwitching, TheFrontApplicationsProfileGoesToTheTabletOncePerChange)
{
    driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12)};
    openWindow();
    tagTablet_XMLData *settings = CGlobalData::TabletArray[0]->GetTabletXMLData();
    ASSERT_NE(settings, nullptr);
    auto paint = std::make_shared<tagAppTabletConfigNode>();
    paint->ColorId = 2;
    paint->ColorBright = 3;
    settings->AppConfigs.insert(kPaint, paint);
    CGlobalData::g_Applist = QStringList{kPaint};

    // Drops what opening the window sent, so that the totals below start at 0.
    driver->clear();
    activate(kPaint);
    ASSERT_EQ(lights().size(), 1);
    EXPECT_EQ(lights()[0], report32("02 B4 01 01 00 00 00 00 FE"));
    activate(kPaint);
    EXPECT_EQ(lights().size(), 1); // the same application again
    activate(QStringLiteral("/Applications/Mail.app"));
    activate(QStringLiteral("/Applications/Notes.app"));
    EXPECT_EQ(lights().size(), 2); // two unlisted ones push once
    // Paint takes the total from 2 to 3, and paint.app, not found in the list, from 3 to 4.
    activate(kPaint);
    activate(QStringLiteral("/Applications/paint.app"));
    EXPECT_EQ(lights().size(), 4); // listed re-arms; a path differing in case is unlisted
}

TEST_F(WakeAndSwitching, TheWindowsFirstActivationPushesTheSelectedApplicationLaterOnesNothing)
{
    driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12)};
    // Built here and not through openWindow(), which also shows the window: the activation sent
    // below has to be the first one it gets.
    window = std::make_unique<MainWindow>();
    ui = window->form();
    driver->clear();
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window.get(), &activation);
    EXPECT_EQ(lights().size(), 1);
    QCoreApplication::sendEvent(window.get(), &activation);
    EXPECT_EQ(lights().size(), 1);
}

TEST_F(WakeAndSwitching, AWakeThrowsEveryDeviceAwayAndListsThemAgain)
{
    driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12), listedDevice(2, 0x5211, kDongle, "dongle", 0x80)};
    openWindow();
    CTablet *dongle = CGlobalData::TabletArray[1];
    ASSERT_NE(dongle, nullptr);
    tagDeviceInfo remote = deviceInfo("M5c1028bd0021", 0x21);
    remote.bConnect = true;
    dongle->AddDevice(remote);
    ASSERT_EQ(window->remotePages().size(), 1);
    ASSERT_EQ(window->devicePages().size(), 1);
    const int tabs = ui->tabWidget->count();

    // Attached after the remote is paired, so the one signal counted belongs to the wake.
    QSignalSpy dongleGone(window.get(), &MainWindow::DongleConnect);
    // Code 1 is the wake that reloads the devices; the test below passes 2 for displays going to
    // sleep.
    window->ReceviceWakeUpAppHandleNoti(1);
    ASSERT_EQ(dongleGone.size(), 1);
    EXPECT_EQ(dongleGone[0][0].toBool(), false);
    EXPECT_EQ(dongleGone[0][1].toInt(), 1);
    EXPECT_NE(CGlobalData::TabletArray[0], nullptr);
    EXPECT_NE(CGlobalData::TabletArray[1], nullptr); // a new object for the dongle
    ASSERT_EQ(window->devicePages().size(), 1);
    // The page has to hold the object now in slot 0, not the one from before the reload.
    EXPECT_EQ(window->devicePages()[0]->GetWidgetTablet(), CGlobalData::TabletArray[0]);
    EXPECT_TRUE(window->remotePages().isEmpty()); // until the dongle answers its scan again
    // The tab that is gone is the remote's; the tablet's page was made again.
    EXPECT_EQ(ui->tabWidget->count(), tabs - 1);
    EXPECT_TRUE(window->devicesReloaded());
    EXPECT_FALSE(window->displaySleep());
    EXPECT_EQ(tileIcons(), (QStringList{"Home_PenTablet12.png", "Thin Pen12.png", "Large Pen12.png"}));
}

TEST_F(WakeAndSwitching, DisplaysAsleepRememberTheScreenAndChangeNoPage)
{
    driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12)};
    openWindow();
    CTablet *tablet = CGlobalData::TabletArray[0];
    window->ReceviceWakeUpAppHandleNoti(2);
    EXPECT_TRUE(window->displaySleep());
    EXPECT_FALSE(window->devicesReloaded());
    EXPECT_EQ(window->rememberedScreen(), CGlobalData::ScreenArray[0]);
    // The same pointer as before shows that no reload took place.
    EXPECT_EQ(CGlobalData::TabletArray[0], tablet);
    ASSERT_EQ(window->devicePages().size(), 1);
    EXPECT_EQ(window->devicePages()[0]->GetWidgetTablet(), tablet);
}
