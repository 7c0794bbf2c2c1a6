// The driver-link facade: displays and the pen display, its commands and
// notifications, and the system files it reads and writes.

#include "FakeDriver.h"

#include "agent/devicelink/DeviceLinkReceiver.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/TestDisplays.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::devicelink;
using platform::TestDisplays;

namespace {

// The members are built in this order and destroyed in reverse. FakeDriver installs the Apple
// Event, notification, workspace and process doubles before the facade exists, and takes them away
// only after the facade has gone. Keep the facade last, or it could outlive a double it talks to.
class Facade : public ::testing::Test
{
protected:
    test::TempEnvironment env;
    test::FakeDriver driver;
    TestDisplays screens;
    MacDriverHandleClass facade;

    void SetUp() override { platform::setDisplays(&screens); }
    // Both settings are process-wide, so they would outlast the fixture. The display pointer has
    // to be cleared before screens is destroyed, and the remembered display id goes back to 0 so
    // that no test starts with the id another one found.
    void TearDown() override
    {
        platform::setDisplays(nullptr);
        MacDriverHandleClass::setTeskScreenDisplayId(0);
    }
};

// Replaces the receiver for one test and only counts, so a test can tell how many settle steps ran
// and not just that one did.
struct TimeoutCounter : DeviceLinkReceiver
{
    int timeouts = 0;
    void ReceviceScreenChangeTimeout() override { ++timeouts; }
};

} // namespace

// Index 0 asks for the frame around all displays, and 1 onwards asks for one display each. QRect
// built from two corners includes both, so a display 1920 wide at 0 ends at 1919.
TEST_F(Facade, ScreenFramesAreInclusiveAndEmptyPastTheLastDisplay)
{
    EXPECT_EQ(facade.getAllScreenFrame(0), QRect(QPoint(0, 0), QPoint(1919, 1079)));
    EXPECT_EQ(facade.getAllScreenFrame(1), QRect(QPoint(0, 0), QPoint(1919, 1079)));
    // With a single display, index 2 is past the end. The corners (0,0) and (-1,-1) make a
    // rectangle of width and height 0, which is how "no such display" is reported.
    EXPECT_EQ(facade.getAllScreenFrame(2), QRect(QPoint(0, 0), QPoint(-1, -1)));

    screens.setLayout({TestDisplays::display(1, 0, 0, 1920, 1080), TestDisplays::display(2, -1280, 100, 1280, 1024)});
    // The union takes the outermost edge on each side: left -1280 from the second display, top 0
    // and right 1919 from the first, and bottom 100 + 1024 - 1 = 1123 from the second.
    EXPECT_EQ(facade.getAllScreenFrame(0), QRect(QPoint(-1280, 0), QPoint(1919, 1123)));
    // The second display alone starts at -1280 and is 1280 wide, so its last column is -1280 +
    // 1280 - 1 = -1. Negative coordinates are kept as they are.
    EXPECT_EQ(facade.getAllScreenFrame(2), QRect(QPoint(-1280, 100), QPoint(-1, 1123)));
}

TEST_F(Facade, ThePenDisplayIsFoundByNameWithItsOwnRotation)
{
    struct Row
    {
        const char *name;
        std::vector<platform::DisplayRecord> layout;
        int index;
        int rotation; // preset 9
    };
    // The index counts from 0 and the rotation is in quarter turns, so 270 degrees gives 3. In the
    // first row the other display is turned by 90 and the pen display is not, so a result of 1
    // would mean the wrong display was read. With no pen display the index is -1 and the preset 9
    // must stay untouched.
    const Row rows[] = {
        {"a turned display, then the pen display",
         {TestDisplays::display(1, 0, 0, 1920, 1080, QStringLiteral("A"), 90),
          TestDisplays::display(2, 1920, 0, 1920, 1080, QStringLiteral("Pen Display 16"), 0)},
         1, 0},
        {"a turned pen display",
         {TestDisplays::display(5, 0, 0, 1080, 1920, QStringLiteral("RPX1612"), 270)}, 0, 3},
        {"no pen display", {TestDisplays::display(1, 0, 0, 1920, 1080, QStringLiteral("A"), 90)}, -1, 9},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        screens.setLayout(r.layout);
        int rotation = 9;
        EXPECT_EQ(facade.GetTabletScreenDisplayID(rotation), r.index);
        EXPECT_EQ(rotation, r.rotation);
    }
    // The last row finds no pen display, and that must not wipe the id 5 found in the row before
    // it.
    EXPECT_EQ(MacDriverHandleClass::teskScreenDisplayId(), 5u); // kept from the last one found

    char name[128];
    // The buffer is filled with a byte other than zero, so the comparison with "A" holds only if
    // the call writes the terminator too. The layout is still the last row's, a single display
    // named A.
    std::memset(name, 'x', sizeof name);
    facade.GetTabletScreenName(0, name);
    EXPECT_STREQ(name, "A");
    name[0] = 'z';
    // Here the index counts from 0, unlike getAllScreenFrame, so 1 is already past the only
    // display. The buffer must then be left alone, which the marker 'z' shows.
    facade.GetTabletScreenName(1, name);
    EXPECT_EQ(name[0], 'z');
}

TEST_F(Facade, RotationGoesToTheDriverForSmallIdsAndToTheDisplayOtherwise)
{
    MacDriverHandleClass::setTeskScreenDisplayId(2);
    // The rotation is passed as quarter turns but travels as degrees in text: 3 becomes "270", and
    // true becomes "1".
    facade.SetTeskScreenRotate(3, true);
    ASSERT_EQ(driver.center.posted.size(), 1);
    const platform::Notification &n = driver.center.posted[0];
    EXPECT_EQ(n.name, QStringLiteral("OnSendTeskScreenRotate"));
    EXPECT_EQ(n.object, QStringLiteral("QuillmereDriver"));
    EXPECT_EQ(n.userInfo.value(QStringLiteral("ScreenRotate")).toString(), QStringLiteral("270"));
    EXPECT_EQ(n.userInfo.value(QStringLiteral("RotateCheck")).toString(), QStringLiteral("1"));

    screens.setLayout({TestDisplays::display(1000, 0, 0, 1920, 1080, QStringLiteral("Pen Display"))});
    MacDriverHandleClass::setTeskScreenDisplayId(1000);
    facade.SetTeskScreenRotate(1, false);
    // A rotation of 7 is no quarter turn from 0 to 3 and must reach neither the driver nor the
    // display. The one rotate call counted is that of the line before, which left the display at
    // 90.
    facade.SetTeskScreenRotate(7, false);
    EXPECT_EQ(driver.center.posted.size(), 1);
    EXPECT_EQ(screens.rotateCalls(), 1);
    EXPECT_EQ(screens.layout()[0].info.rotation, 90);
}

TEST_F(Facade, AScreenAreaInMode2IsSentThenAnnounced)
{
    driver.devices = {{0x2001, 0x5201, "M5c1028bd5201", "p1"}};
    facade.InitBackstageDriver();
    // Listing the devices sends commands of its own. They are dropped here so that the counts
    // below see only what the screen area causes.
    driver.clear();
    tagTabletConfig config;
    facade.SetChangeScreenArea(&config, 0x5201, 2);
    ASSERT_EQ(driver.commands().size(), 1);
    EXPECT_EQ(driver.commands()[0].code, QStringLiteral("tbFF"));
    ASSERT_EQ(driver.center.posted.size(), 1);
    EXPECT_EQ(driver.center.posted[0].userInfo.value(QStringLiteral("MouseFlag")).toString(), QStringLiteral("50"));
    EXPECT_EQ(driver.center.posted[0].userInfo.value(QStringLiteral("MouseState")).toString(), QStringLiteral("1"));

    // A null configuration must send nothing through either call, so the count stays at the one
    // command sent before.
    facade.SetConfigFileInformation(nullptr, 0x5201);
    facade.sendTabletConfig(nullptr, 0x5201);
    EXPECT_EQ(driver.commands().size(), 1);
}

TEST_F(Facade, TheScreenSettleStepRunsNextTurnOrAfterTenSeconds)
{
    // Time moves only through this clock, and queued steps run only in runDue, so the ten seconds
    // are tested without waiting for them.
    platform::TestClock clock;
    platform::ManualMainQueue queue;
    platform::setClock(&clock);
    platform::setManualMainQueue(&queue);
    TimeoutCounter counter;
    setDeviceLinkReceiver(&counter);

    // The three requests are not merged. The one with 0 is due at once and gives a count of 1. The
    // two with 1 are still waiting at 9999 ms and both run at 10000 ms, which makes 3.
    facade.ScreenChangeTimeout(0);
    facade.ScreenChangeTimeout(1);
    facade.ScreenChangeTimeout(1);
    queue.runDue(clock.monotonicMs());
    EXPECT_EQ(counter.timeouts, 1);
    clock.advanceMs(9999);
    queue.runDue(clock.monotonicMs());
    EXPECT_EQ(counter.timeouts, 1);
    clock.advanceMs(1);
    queue.runDue(clock.monotonicMs());
    EXPECT_EQ(counter.timeouts, 3);

    // The counter, queue and clock are locals of this test, so the global pointers to them are
    // cleared before they go out of scope.
    setDeviceLinkReceiver(nullptr);
    platform::setManualMainQueue(nullptr);
    platform::setClock(nullptr);
}

TEST_F(Facade, VersionsAndTheGuidesKeyboardComeFromPropertyLists)
{
    // Written by hand, in a form a writer would not reproduce.
    const QString info = env.path() + QStringLiteral("/Info.plist");
    // The XML comment and the missing line breaks would be lost if a property list writer saved
    // the file again, so comparing bytes reveals even a rewrite with equal values.
    const QByteArray handWritten =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><!-- ours -->"
        "<key>CFBundleShortVersionString</key><string>1.3.5</string>"
        "<key>CFBundleVersion</key><string>88</string></dict></plist>";
    QFile file(info);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(handWritten);
    file.close();
    EXPECT_EQ(MacDriverHandleClass::BundleVersion(info), QStringLiteral("1.3.5-88"));

    // Written only when a value differs.
    facade.SetPlistVersion(info, QStringLiteral("1.3.5"), QStringLiteral("88"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), handWritten);
    file.close();
    facade.SetPlistVersion(info, QStringLiteral("1.4.0"), QStringLiteral("90"));
    EXPECT_EQ(MacDriverHandleClass::BundleVersion(info), QStringLiteral("1.4.0-90"));
    // A missing file is not created, so a wrong path leaves nothing behind.
    facade.SetPlistVersion(env.path() + QStringLiteral("/missing.plist"), QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_FALSE(QFile::exists(env.path() + QStringLiteral("/missing.plist")));

    const QString guide = platform::homePath() + QStringLiteral("/.Quillmere/.guide");
    const QString flags = guide + QStringLiteral("/com.quillmere.config_run.plist");
    EXPECT_EQ(facade.GetKeyBoardSelect(), 0); // no file
    // The installation's value serves until the user has one of their own.
    const QString installed = platform::installedFlagPath(QStringLiteral("com.quillmere.config_run.plist"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).path()));
    ASSERT_TRUE(platform::writePropertyList(installed, {{QStringLiteral("KeyBoard"), 6}}));
    EXPECT_EQ(facade.GetKeyBoardSelect(), 6);
    // The installed file has to go before the rows below, or a 0 expected from the user's own file
    // could be mixed up with the installed 6.
    ASSERT_TRUE(QFile::remove(installed));
    ASSERT_TRUE(QDir().mkpath(guide));
    // A missing key, a number outside the accepted range such as 11, and text that is no number
    // all give layout 0, the same answer as having no file.
    const struct
    {
        QVariantMap plist;
        int layout;
    } rows[] = {
        {{{QStringLiteral("KeyBoard"), 4}}, 4},
        {{{QStringLiteral("Other"), 4}}, 0},
        {{{QStringLiteral("KeyBoard"), 11}}, 0},
        {{{QStringLiteral("KeyBoard"), QStringLiteral("many")}}, 0},
    };
    for (const auto &r : rows) {
        ASSERT_TRUE(platform::writePropertyList(flags, r.plist));
        EXPECT_EQ(facade.GetKeyBoardSelect(), r.layout);
    }
}

TEST_F(Facade, ProcessesAndApplicationsAreFoundByName)
{
    EXPECT_TRUE(facade.GetQuillmereDriverRun());
    EXPECT_TRUE(facade.GetQuillmereRun());
    // The agent is found by its claim, not its name: a process of the
    // agent's name that holds no claim is no agent, and this process takes
    // the claim and keeps it.
    driver.processes.running << platform::ProcessInfo{55, QStringLiteral("QuillmereAgent")};
    EXPECT_FALSE(facade.GetQuillmereAgentRun());
    EXPECT_FALSE(facade.GetQuillmereAgentRun());
    driver.workspace.launched = {{QStringLiteral("krita"), QStringLiteral("/usr/bin/krita")},
                                 {QStringLiteral("gimp"), QStringLiteral("/usr/bin/gimp")}};
    EXPECT_TRUE(facade.FindLauchWindow(QStringLiteral("gimp")));
    // The name is compared with its case, so "Gimp" does not find "gimp".
    EXPECT_FALSE(facade.FindLauchWindow(QStringLiteral("Gimp")));
    EXPECT_EQ(facade.getLauchApplicationPaths(),
              (QStringList{QStringLiteral("/usr/bin/krita"), QStringLiteral("/usr/bin/gimp")}));
    // Only the first display has a picture. The second still takes its place in the result as an
    // empty string, so positions in the list keep matching the displays.
    driver.workspace.pictures[1] = QStringLiteral("/pictures/one.png");
    screens.setLayout({TestDisplays::display(1, 0, 0, 1920, 1080), TestDisplays::display(2, 1920, 0, 1920, 1080)});
    EXPECT_EQ(facade.GetAllScreenImagePath(), (QStringList{QStringLiteral("/pictures/one.png"), QString()}));
}
