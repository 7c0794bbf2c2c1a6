// A turn of the pen display chosen on the real page, on a real X server whose
// one output cannot turn (Xvfb): the real driver on a private session bus,
// the simulated pen display, the window with the X server's displays. The
// turn goes to the driver, which cannot make it; the page and the settings
// keep the orientation the screen has, and the display's keys keep working
// while they are set to stop on a turned display. The same where no screen
// is the pen display's: its name is on none.

#include "OrientationMenu.h"

#include "agent/pages/WindowDriverFixture.h"

#include "agent/devicelink/CTablet.h"
#include "agent/shell/MainWindow.h"
#include "platform/DisplaysX11.h"
#include "platform/GlobalHotKey.h"
#include "platform/ModifierMonitor.h"
#include "platform/SystemEventSink.h"
#include "platform/VirtualHidDevice.h"
#include "platform/Workspace.h"
#include "support/EventLogFile.h"
#include "support/Programs.h"
#include "support/SampleDevices.h"
#include "support/Spin.h"
#include "support/Xvfb.h"

#include "quillmere_shell_autogen/include/ui_MainWindow.h"

#include <QCheckBox>

#include <algorithm>

using namespace quill;
using namespace quill::test;

namespace {

struct TurnCase
{
    const char *what;
    QByteArray monitorName;  // the EDID's name of the X server's one output
    int ownScreen;           // the screen the binding finds as the pen display's
    const char *driverSays;  // the driver's word that it did not turn it
};

void PrintTo(const TurnCase &c, std::ostream *os)
{
    *os << c.what;
}

class PenDisplayTurnEndToEnd : public WindowDriverTest, public ::testing::WithParamInterface<TurnCase>
{
protected:
    void TearDown() override
    {
        WindowDriverTest::TearDown();
        platform::setEventSink(nullptr);
        platform::setDisplays(nullptr);
        platform::setWorkspace(nullptr);
        platform::setModifierMonitor(nullptr);
    }

    // Everything the driver said so far.
    QByteArray driverSaid()
    {
        said += driver.readAll();
        return said;
    }

    // The agent's key events so far: key code, then "v" down or "^" up.
    QStringList keyLog() const
    {
        QStringList out;
        for (const QJsonObject &o : readEventLog(agentLog))
            if (o.value(QStringLiteral("kind")).toString() == QLatin1String("key"))
                out << QString::number(o.value(QStringLiteral("keyCode")).toInt())
                        + (o.value(QStringLiteral("down")).toBool() ? QLatin1Char('v') : QLatin1Char('^'));
        return out;
    }

    QByteArray said;
    QString agentLog;
    std::unique_ptr<platform::SystemEventSink> agentSink;
    // The X server outlives the displays read from it; the window's other
    // services (the front application, the shortcut, the modifiers) are the
    // test's, as they would keep a connection to it past the test.
    Xvfb xvfb{1920, 1080};
    std::unique_ptr<platform::Displays> x11;
    platform::TestWorkspace workspace;
    platform::TestHotKeys hotKeys;
    platform::TestModifierMonitor modifiers;
};

TEST_P(PenDisplayTurnEndToEnd, ATurnTheScreenDoesNotMakeIsNeitherShownNorStoredAndTheKeysWork)
{
    const TurnCase &c = GetParam();
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    ASSERT_TRUE(xvfb.setMonitorName(c.monitorName));
    x11 = platform::createX11Displays();
    ASSERT_TRUE(x11);
    platform::setDisplays(x11.get());
    platform::setWorkspace(&workspace);
    platform::setModifierMonitor(&modifiers);
    agentLog = env.path() + QStringLiteral("/agent-events.jsonl");
    agentSink = std::make_unique<platform::SystemEventSink>(agentLog, false);
    platform::setEventSink(agentSink.get());

    platform::VirtualHidDevice device(sampleDevice("520A"));
    QList<QByteArray> written;
    QObject::connect(&device, &platform::VirtualHidDevice::outputReport, [&](const QByteArray &r) { written << r; });
    ASSERT_TRUE(device.plugIn(hidDir.path(), QStringLiteral("520A")));
    QProcessEnvironment e = driverEnvironment(hidDir.path());
    e.remove(QStringLiteral("QUILLMERE_DISPLAYS"));
    e.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb.display()));
    driver.setProcessEnvironment(e);
    driver.setProcessChannelMode(QProcess::MergedChannels);
    driver.start(builtProgram(QStringLiteral("driver/QuillmereDriver")), QStringList());
    ASSERT_TRUE(driver.waitForStarted(30000));

    window = std::make_unique<MainWindow>();
    CTablet *display = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        CTablet *current = window->CurrentDevice();
        if (current && current->m_nPid == 0x520A && current->GetTabletXMLData())
            display = current;
        return display != nullptr;
    }, 60000)) << driverSaid().right(3000).constData();
    // The driver hears the display's keys once it has switched it on.
    ASSERT_TRUE(spinUntil([&] {
        return std::any_of(written.begin(), written.end(),
                           [](const QByteArray &r) { return r.startsWith(QByteArray::fromHex("02B004")); });
    }, 60000));
    // The screen binding found the screen by its name, or none.
    ASSERT_EQ(display->m_nOwnScreen, c.ownScreen);
    Ui::MainWindow *ui = window->form();

    // Portrait, chosen on the page; the driver cannot make it.
    ASSERT_NO_FATAL_FAILURE(chooseOrientation(*window, 1));
    ASSERT_TRUE(spinUntil([&] { return driverSaid().contains(c.driverSays); }, 60000))
        << driverSaid().right(3000).constData();
    EXPECT_EQ(ui->comboBox_DisplaySwitch->currentIndex(), 0);
    EXPECT_EQ(display->GetTabletXMLData()->TabletConfig.Orientation, 0);

    // The keys are to stop while the display is turned; the box saves the
    // settings, which keep the display upright.
    ui->DisplaySwitchControl->click();
    ASSERT_EQ(display->GetTabletXMLData()->TabletConfig.RotateDisableKey, 1);
    EXPECT_EQ(storedOrientation(config()), 0);

    // Key 2 (Command and "=") pressed and released on the display.
    for (const char *keys : {"02F002", "02F000"}) {
        QByteArray report = QByteArray::fromHex(keys);
        report.resize(64);
        ASSERT_GT(device.sendInputReport(report), 0);
    }
    const QStringList expected = {"55v", "24v", "24^", "55^"};
    EXPECT_TRUE(spinUntil([&] { return keyLog().size() >= expected.size(); }, 60000)) << qPrintable(keyLog().join(' '));
    EXPECT_EQ(keyLog(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Xvfb, PenDisplayTurnEndToEnd,
    ::testing::Values(TurnCase{"the pen display named", "Pen DisplayZiruz", 1, "cannot turn to 90 degrees"},
                      TurnCase{"no screen of the pen display's", "Office", 0, "No screen is a pen display's"}),
    [](const ::testing::TestParamInfo<TurnCase> &info) {
        return std::string(info.param.ownScreen ? "ThePenDisplayNamed" : "NoScreenOfThePenDisplays");
    });

} // namespace
