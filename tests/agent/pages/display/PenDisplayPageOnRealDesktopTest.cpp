// The pen-display page on the desktops people use, with XWayland as their
// sessions run it: GNOME Shell and KWin with two monitors, the right one the
// pen display (its connector's EDID in a sysfs tree of the test's own), the
// real driver, the pen display played beside it, and the real window whose
// displays are XWayland's, as the agent has them; and a plain X server
// (Xephyr) whose one output is the pen display (named in its EDID property).
// A turn is chosen on the page, or made by the desktop itself; what the page
// shows and config.xml keeps is held to the compositor's own answer, read and
// understood by the tests' reading (support/DesktopScreens), never through
// the programs' tables.

#include "OrientationMenu.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/shell/MainWindow.h"
#include "agent/store/StoreFixture.h"
#include "platform/DBusAppleEvents.h"
#include "platform/DBusNotificationCenter.h"
#include "platform/DisplaysX11.h"
#include "platform/GlobalHotKey.h"
#include "platform/ModifierMonitor.h"
#include "platform/VirtualHidDevice.h"
#include "platform/Workspace.h"
#include "support/DesktopScreens.h"
#include "support/ProcessStateGuard.h"
#include "support/Programs.h"
#include "support/RealDesktop.h"
#include "support/SampleDevices.h"
#include "support/ScopedVariables.h"
#include "support/Spin.h"
#include "support/Xvfb.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

using namespace quill;
using quill::test::addConnector;
using quill::test::chooseOrientation;
using quill::test::DesktopScreen;
using quill::test::namedScreen;
using quill::test::ScopedVariables;
using quill::test::screensOf;
using quill::test::spinUntil;

namespace {

const char kPenDisplayName[] = "Pen DisplayZiruz";

// Named as the other tests on the real desktops, which run together.
class RealDesktop : public test::StoreTest
{
protected:
    void TearDown() override
    {
        // The window and the device objects go before the services they use,
        // and those before the desktop that serves them.
        window.reset();
        for (CTablet *&slot : CGlobalData::TabletArray) {
            delete slot;
            slot = nullptr;
        }
        device.reset();
        platform::setDisplays(nullptr);
        platform::setNotificationCenter(nullptr);
        platform::setAppleEventClient(nullptr);
        platform::setWorkspace(nullptr);
        platform::setModifierMonitor(nullptr);
        x11.reset();
        center.reset();
        client.reset();
        sysfsVariable.reset();
        desktop.reset();
        StoreTest::TearDown();
    }

    // The turns of the pen display's screen as the compositor has them now.
    int compositorTurns() { return namedScreen(screensOf(kind, *desktop), penOutput).turns; }

    // Whether the page shows, the record holds and config.xml keeps `turns`.
    bool pageShows(int turns)
    {
        return window->form()->comboBox_DisplaySwitch->currentIndex() == turns
            && display->GetTabletXMLData()->TabletConfig.Orientation == turns
            && test::storedOrientation(config()) == turns;
    }

    void startEverything(test::RealDesktop::Kind desktopKind)
    {
        kind = desktopKind;
        // A plain X server has one output, the pen display's.
        const bool plainX = kind == test::RealDesktop::Kind::X11;
        const int monitors = plainX ? 1 : 2;
        desktop = std::make_unique<test::RealDesktop>(kind, monitors);
        desktop->setXWayland(true);
        const QString gone = test::RealDesktop::missing(kind);
        if (!gone.isEmpty())
            GTEST_SKIP() << qPrintable(gone) << " not installed: this desktop is not tried";
        QString why;
        ASSERT_TRUE(desktop->start(&why)) << qPrintable(why);

        // The right monitor is the pen display.
        const QList<DesktopScreen> upright = screensOf(kind, *desktop);
        ASSERT_EQ(upright.size(), monitors) << qPrintable(desktop->log());
        penOutput = upright.last().name;
        const QString sysfs = work.filePath(QStringLiteral("sys"));
        if (plainX) {
            ASSERT_TRUE(test::setOutputMonitorName(desktop->x11Display().toLatin1(), 0, kPenDisplayName));
        } else {
            for (const DesktopScreen &s : upright)
                ASSERT_TRUE(addConnector(sysfs, s.name, s.name == penOutput ? QByteArray(kPenDisplayName) : "Built-in"));
        }
        sysfsVariable = std::make_unique<ScopedVariables>(QList<QPair<QByteArray, QByteArray>>{
            {"QUILLMERE_SYSFS", sysfs.toLocal8Bit()}});

        // The agent's side: its displays are XWayland's, its bus the session's.
        x11 = platform::createX11Displays();
        ASSERT_TRUE(x11);
        platform::setDisplays(x11.get());
        center = std::make_unique<platform::DBusNotificationCenter>(desktop->connect());
        client = std::make_unique<platform::DBusAppleEventClient>(desktop->connect());
        platform::setNotificationCenter(center.get());
        platform::setAppleEventClient(client.get());
        platform::setWorkspace(&workspace);
        platform::setModifierMonitor(&modifiers);
        devicelink::MacDriverHandleClass::InitMacDriver();
        CGlobalData::g_pxmlHelp = store.get();

        // The pen display, and the driver of the session.
        const QString hid = work.filePath(QStringLiteral("hid"));
        QDir().mkpath(hid);
        device = std::make_unique<platform::VirtualHidDevice>(test::sampleDevice("520A"));
        ASSERT_TRUE(device->plugIn(hid, QStringLiteral("520A")));
        QProcessEnvironment env = desktop->environment(false);
        env.insert(QStringLiteral("QUILLMERE_VIRTUAL_HID_DIR"), hid);
        env.insert(QStringLiteral("QUILLMERE_SYSFS"), sysfs);
        env.remove(QStringLiteral("QUILLMERE_DISPLAYS"));
        QProcess *driver = desktop->startProgram(test::builtProgram(QStringLiteral("driver/QuillmereDriver")), {}, env);
        ASSERT_NE(driver, nullptr);
        ASSERT_TRUE(test::waitForBusName(desktop->connect(), platform::AppleEventWire::busName(driver->processId())));

        window = std::make_unique<MainWindow>();
        ASSERT_TRUE(spinUntil([&] {
            CTablet *current = window->CurrentDevice();
            if (current && current->m_nPid == 0x520A && current->GetTabletXMLData())
                display = current;
            return display != nullptr;
        }, 120000)) << "the window found no pen display";
        // Its screen is the one of its name: the right one, once the names
        // are the compositor's.
        ASSERT_TRUE(spinUntil([&] { return display->m_nOwnScreen == monitors; }, 120000)) << display->m_nOwnScreen;
        ASSERT_EQ(compositorTurns(), 0);
        ASSERT_TRUE(pageShows(0));
    }

    // Portrait chosen on the page: shown only once the compositor has made it,
    // and then as the compositor has it.
    void aTurnShowsAsTheCompositorMakesIt()
    {
        ASSERT_NO_FATAL_FAILURE(chooseOrientation(*window, 1));
        EXPECT_TRUE(pageShows(0)) << "the page shows the request before the screen has turned";
        ASSERT_TRUE(spinUntil([&] { return compositorTurns() == 1; }, 120000)) << "the compositor did not turn it";
        EXPECT_TRUE(spinUntil([&] { return pageShows(compositorTurns()); }, 60000)) << shown();
    }

    // What the page, the record and config.xml have, and the desktop.
    std::string shown()
    {
        return "the page shows " + std::to_string(window->form()->comboBox_DisplaySwitch->currentIndex())
            + ", the record holds " + std::to_string(display->GetTabletXMLData()->TabletConfig.Orientation)
            + ", config.xml keeps " + std::to_string(test::storedOrientation(config())) + ", the desktop has "
            + std::to_string(compositorTurns());
    }

    test::RealDesktop::Kind kind = test::RealDesktop::Kind::Gnome;
    QTemporaryDir work;
    QString penOutput;
    CTablet *display = nullptr;
    std::unique_ptr<test::RealDesktop> desktop;
    std::unique_ptr<ScopedVariables> sysfsVariable;
    std::unique_ptr<platform::Displays> x11;
    std::unique_ptr<platform::DBusNotificationCenter> center;
    std::unique_ptr<platform::DBusAppleEventClient> client;
    platform::TestWorkspace workspace;
    platform::TestHotKeys hotKeys;
    platform::TestModifierMonitor modifiers;
    std::unique_ptr<platform::VirtualHidDevice> device;
    std::unique_ptr<MainWindow> window;
    // Last, so the process-wide state goes back before the members it names go.
    test::ProcessStateGuard processState;
};

} // namespace

// A turn GNOME makes and keeps (the temporary way, which it never turns
// back): the page shows it and config.xml keeps it, for as long as it lasts.
// Then a turn chosen on the page, which GNOME turns back by itself after
// about 20 seconds when nobody keeps it: the page follows it back. (A wait
// for the page to show what GNOME has cannot tell a page that followed the
// turn from one that stayed where it was until GNOME turned back.)
TEST_F(RealDesktop, GnomeWithXWaylandThePageShowsTheTurnAsGnomeMakesAndUndoesIt)
{
    ASSERT_NO_FATAL_FAILURE(startEverything(test::RealDesktop::Kind::Gnome));
    if (IsSkipped())
        return;
    for (const int turns : {1, 0}) {
        SCOPED_TRACE(turns);
        ASSERT_TRUE(test::turnGnomeScreen(*desktop, penOutput, turns));
        ASSERT_TRUE(spinUntil([&] { return compositorTurns() == turns; }, 120000)) << "GNOME did not turn it";
        EXPECT_TRUE(spinUntil([&] { return pageShows(turns); }, 60000)) << shown();
    }
    ASSERT_NO_FATAL_FAILURE(aTurnShowsAsTheCompositorMakesIt());
    ASSERT_TRUE(spinUntil([&] { return compositorTurns() == 0; }, 180000)) << "GNOME kept the turn";
    EXPECT_TRUE(spinUntil([&] { return pageShows(compositorTurns()); }, 60000)) << shown() << " after GNOME turned back";
}

// KWin keeps a turn: the page turns it back, and shows it once KWin has.
TEST_F(RealDesktop, KWinWithXWaylandThePageShowsEachTurnAsKWinMakesIt)
{
    ASSERT_NO_FATAL_FAILURE(startEverything(test::RealDesktop::Kind::KWin));
    if (IsSkipped())
        return;
    ASSERT_NO_FATAL_FAILURE(aTurnShowsAsTheCompositorMakesIt());
    ASSERT_NO_FATAL_FAILURE(chooseOrientation(*window, 0));
    ASSERT_TRUE(spinUntil([&] { return compositorTurns() == 0; }, 120000)) << "KWin did not turn it back";
    EXPECT_TRUE(spinUntil([&] { return pageShows(compositorTurns()); }, 60000)) << shown();
}

// A turn the desktop makes by itself (its display settings, xrandr): the page
// shows it and the settings keep it, with what the user chose on the page.
TEST_F(RealDesktop, X11ThePageAndTheSettingsFollowEachTurnTheDesktopMakes)
{
    ASSERT_NO_FATAL_FAILURE(startEverything(test::RealDesktop::Kind::X11));
    if (IsSkipped())
        return;
    // The keys are to stop while the display is turned.
    window->form()->DisplaySwitchControl->click();
    ASSERT_EQ(test::storedNumber(config(), QStringLiteral("DisableQuickKey"), QStringLiteral("RotateDisableKey")), 1);
    for (const int turns : {1, 2, 3, 0}) {
        SCOPED_TRACE(turns);
        ASSERT_TRUE(test::turnX11Screen(desktop->x11Display(), turns));
        ASSERT_TRUE(spinUntil([&] { return compositorTurns() == turns; }, 60000)) << "the X server did not turn";
        EXPECT_TRUE(spinUntil([&] { return pageShows(turns); }, 60000)) << shown();
        EXPECT_EQ(test::storedNumber(config(), QStringLiteral("DisableQuickKey"), QStringLiteral("RotateDisableKey")), 1);
    }
}
