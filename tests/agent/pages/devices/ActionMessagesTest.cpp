// The window's action messages on the real window: showing and hiding it,
// the radial menu replaced, precision mode, rotation, the twelfth colour
// mode, sleep time, screen switching and slots out of range.

#include "WindowFixture.h"

#include "common/SanitizerLocks.h"

#include "agent/pages/devices/ActionMessages.h"
#include "agent/pages/display/JingXiMode.h"
#include "agent/functions/pickers/RadialDialog.h"
#include "agent/widgets/MenuCombox.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

using namespace quill;
using namespace quill::test;

namespace {

constexpr const char *kTablet = "M5c1028bd5201";

// Opens the window with a single tablet in slot 0, which is also the current device, so the tests
// can send to slot 0 and read the result from `tablet`.
class ActionMessages : public DeviceWindowTest
{
protected:
    CTablet *tablet = nullptr;

    void SetUp() override
    {
        DeviceWindowTest::SetUp();
        // The list has to be filled before the window opens, since slot 0 is read straight
        // afterwards.
        driver->devices = {listedDevice(1, 0x5201, kTablet, "tablet", 0x12)};
        openWindow();
        tablet = CGlobalData::TabletArray[0];
        ASSERT_NE(tablet, nullptr);
        ASSERT_EQ(window->CurrentDevice(), tablet);
    }

    // Sends a message the way the worker does: from another thread, queued.
    // The thread's end, which Qt waits for inside itself, is marked for the
    // thread sanitizer as the worker's is.
    void fromWorker(int slot, int id, int value)
    {
        QThread thread;
        QObject sender;
        // Makes the lambda run in the worker thread. Were `sender` left in the test's thread, the
        // call would be queued there while that thread sits in wait(), and neither would go on.
        sender.moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, &sender, [&] {
            QMetaObject::invokeMethod(window.get(), "ReceivActionMsg", Qt::QueuedConnection, Q_ARG(int, slot),
                                      Q_ARG(int, id), Q_ARG(int, value));
            thread.quit();
            handOverFrom(&thread);
        });
        thread.start();
        thread.wait();
        handOverTo(&thread);
        // The message is still waiting in the window's queue at this point. Handling it here means
        // that a test can check its effect as soon as fromWorker returns.
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(ActionMessages, ShowSettingsShowsTheWindowAtHomeAndHidesItAtTheNextPress)
{
    window->hide();
    fromWorker(0, pages::kMsgShowSettings, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ui->listWidget_left->currentItem(), window->homeItem());
    window->activateWindow();
    QTest::qWait(10);
    // Whether the application becomes active is up to the window system, so the second press,
    // which hides the window, is checked only where it did.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        fromWorker(0, pages::kMsgShowSettings, 1);
        EXPECT_FALSE(window->isVisible());
    }

    // 405 opens the large pen's page.
    window->hide();
    fromWorker(0, pages::kMsgShowPenSettings, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ui->listWidget_left->currentItem(), window->largePenItem());
    EXPECT_EQ(ui->tabWidget->currentWidget(), window->pageOf(window->largePenItem()));
}

TEST_F(ActionMessages, WithoutARunningLauncherShowSettingsOpensTheLaunchersBundle)
{
    const QString bundle = platform::systemPath(QStringLiteral("/Applications/Quillmere/Quillmere.app"));
    const QString program = platform::bundleExecutable(bundle);
    // The bundle needs a program file with the owner's execute bit, but its content is never run:
    // the fake processes only record what was started.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner);
    // Replaces the list of running processes with the driver alone, so no launcher is found. With
    // the fixture's own list, the same message shows the window, as in the test above.
    driver->processes.running = {{FakeDriver::kDriverPid, QStringLiteral("QuillmereDriver")}};
    window->hide();
    fromWorker(0, pages::kMsgShowSettings, 1);
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(driver->processes.starts.size(), 1);
    EXPECT_EQ(driver->processes.starts[0].program, program);
}

TEST_F(ActionMessages, ASecondRadialMenuReplacesTheFirstAndItsMessagesStillArrive)
{
    window->ReceivActionMsg(0, pages::kMsgRadialMenu, 0);
    // A QPointer turns null when its object is deleted, which is how the test sees below that the
    // first menu is really gone.
    QPointer<RadialDialog> first = window->radialMenu();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    // The menu itself asks for the radial menu again.
    emit first->PostActionMsg(0, pages::kMsgRadialMenu, 0);
    QPointer<RadialDialog> second = window->radialMenu();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());
    EXPECT_TRUE(second->isModal());
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletions alone, so they are sent by hand. The first menu
    // can't be deleted at once, because the request to replace it comes from its own signal.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    emit second->PostActionMsg(0, pages::kMsgSleepTime, 17);
    EXPECT_EQ(tablet->GetTabletXMLData()->SleepTime, 17);
    second->close();
}

TEST_F(ActionMessages, PrecisionModeOpensOnDisplayOneOutsideEveryDisplayAndClosesAtTheNext)
{
    CGlobalData::ScreenNum = 2;
    // Both displays lie far off at negative coordinates, the first from x -4000 to -3201, so that
    // the pointer is on neither. The array is used from index 1, and display 1 is what the window
    // falls back to.
    CGlobalData::LogicScreenArray[1] = QRect(-4000, -4000, 800, 600);
    CGlobalData::LogicScreenArray[2] = QRect(-3000, -4000, 800, 600);
    ASSERT_FALSE(CGlobalData::LogicScreenArray[1].contains(QCursor::pos()));
    window->ReceivActionMsg(0, pages::kMsgPrecisionMode, 0);
    JingXiMode *mode = window->precisionModeWindow();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->geometry(), CGlobalData::LogicScreenArray[1]);
    EXPECT_EQ(tablet->GetTabletXMLData()->TabletConfig.PrecisionMode, 1);
    // The same message works as a switch: the first opens the window and sets PrecisionMode to 1,
    // the second closes it and sets it back to 0.
    window->ReceivActionMsg(0, pages::kMsgPrecisionMode, 0);
    EXPECT_EQ(window->precisionModeWindow(), nullptr);
    EXPECT_EQ(tablet->GetTabletXMLData()->TabletConfig.PrecisionMode, 0);
}

TEST_F(ActionMessages, RotationStepsTheMenuFromThreeToZero)
{
    MenuCombox *menu = ui->comboBox_DisplaySwitch;
    // The four orientations, as the window's texts fill them.
    for (int i = menu->count(); i < 4; ++i)
        menu->addMenuItem(QString::number(90 * i));
    ASSERT_EQ(menu->count(), 4);
    // Starts at the last of the four entries so that the first step has to wrap round to 0; the
    // second is then a plain step to 1.
    menu->setCurIndex(3);
    window->ReceivActionMsg(0, pages::kMsgRotate, 0);
    EXPECT_EQ(menu->currentIndex(), 0);
    window->ReceivActionMsg(0, pages::kMsgRotate, 0);
    EXPECT_EQ(menu->currentIndex(), 1);
}

TEST_F(ActionMessages, TheTwelfthColourModeFollowsTheCurrentDevice)
{
    QListWidget *colours = ui->PreferColorListView;
    // The eleven colour modes, as the window's texts fill them.
    for (int i = colours->count(); i < 11; ++i)
        colours->addItem(QString::number(i));
    ASSERT_GE(colours->count(), 11);
    // The tablet's m_cInfo7 decides, not the message's value: 2 shows row 10 and enables the
    // button, 1 disables the button and 0 hides the row. The last two are sent with the same
    // value, 1.
    tablet->m_cInfo7 = 2;
    window->ReceivActionMsg(3, pages::kMsgTwelfthColourMode, 0); // the slot plays no part
    EXPECT_FALSE(colours->item(10)->isHidden());
    EXPECT_TRUE(ui->RgbAppliedBtn12->isEnabled());
    tablet->m_cInfo7 = 1;
    window->ReceivActionMsg(0, pages::kMsgTwelfthColourMode, 1);
    EXPECT_FALSE(ui->RgbAppliedBtn12->isEnabled());
    tablet->m_cInfo7 = 0;
    window->ReceivActionMsg(0, pages::kMsgTwelfthColourMode, 1);
    EXPECT_TRUE(colours->item(10)->isHidden());

    // Fewer than eleven rows: nothing changes.
    delete colours->takeItem(colours->count() - 1);
    const int rows = colours->count();
    tablet->m_cInfo7 = 2;
    window->ReceivActionMsg(0, pages::kMsgTwelfthColourMode, 2);
    EXPECT_EQ(colours->count(), rows);
    // With ten rows left, the last index is 9, so the right side is false and that row must still
    // be shown.
    EXPECT_TRUE(colours->item(rows - 1)->isHidden() == (rows - 1 == 10));
}

TEST_F(ActionMessages, SleepTimeScreenSwitchingAndSlotsOutOfRange)
{
    window->ReceivActionMsg(0, pages::kMsgSleepTime, 30);
    EXPECT_EQ(tablet->GetTabletXMLData()->SleepTime, 30);

    // From the remote: the slots in turn until the first empty one.
    CTablet other;
    other.m_DeviceList << new tagDeviceInfo(deviceInfo("M000000000002", 0x12));
    other.m_pDevicesXMLData = tabletRecord();
    // Slot 1 stays empty between the two devices. Going through the slots from 0 stops there, so
    // the tablet moves to screen 1 and the device in slot 2 keeps screen 0.
    CGlobalData::TabletArray[2] = &other;
    CGlobalData::ScreenNum = 2;
    window->ReceivActionMsg(0, pages::kMsgSwitchScreen, 1);
    // `other` lives on the stack, so its pointer has to leave the array before the test ends.
    CGlobalData::TabletArray[2] = nullptr;
    EXPECT_EQ(tablet->GetTabletXMLData()->TabletConfig.ScreenId, 1);
    EXPECT_EQ(other.GetTabletXMLData()->TabletConfig.ScreenId, 0);

    // Slots outside 0 to 4 and ids nobody acts on change nothing.
    for (int id : {int(pages::kMsgSleepTime), int(pages::kMsgBattery), int(pages::kMsgSwitchScreen), int(pages::kMsgRotate), 407, 410, 411, 7})
        window->ReceivActionMsg(7, id, 5);
    window->ReceivActionMsg(-1, pages::kMsgSleepTime, 5);
    // Every stray message carried 5 as its value, so one that got through would show here as a
    // sleep time other than 30.
    EXPECT_EQ(tablet->GetTabletXMLData()->SleepTime, 30);
    EXPECT_EQ(tablet->GetTabletXMLData()->TabletConfig.ScreenId, 1);
}
