#include "RecordingTablet.h"

#include "driver/AppDelegate.h"
#include "driver/DriverNames.h"
#include "driver/ScreenRotation.h"
#include "platform/TestDisplays.h"
#include "support/CapturedLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::driver;
using test::RecordingTablet;

namespace {

// Offers the screens a test puts in the list and notes each requested turn as text instead of
// turning anything. Since rotate() reports success whatever it is given, these tests cover which
// screen is chosen and not what follows a failed turn.
class FakeScreens : public ScreenRotationHook
{
public:
    QList<RotatableScreen> list;
    QStringList rotations;
    QList<RotatableScreen> screens() const override { return list; }
    bool rotate(const RotatableScreen &screen, int degrees) override
    {
        // Turning the screen "uuid-pen" by 90 adds "uuid-pen@90".
        rotations << QStringLiteral("%1@%2").arg(screen.uuid).arg(degrees);
        return true;
    }
};

// The delegate as the program starts it, on in-process services.
class Delegate : public ::testing::Test
{
protected:
    // The launch call comes last: whatever the delegate looks up or registers with at launch must
    // already be one of these services, and the server must be running.
    void SetUp() override
    {
        platform::setNotificationCenter(&center);
        platform::setWorkspace(&workspace);
        platform::setAppleEventServer(&server);
        setScreenRotationHook(&screens);
        server.start();
        delegate.applicationDidFinishLaunching();
    }
    // Clears the pointers in the reverse order of SetUp. The services are members of the fixture
    // and die after this, so no global may still point at them.
    void TearDown() override
    {
        setScreenRotationHook(nullptr);
        platform::setAppleEventServer(nullptr);
        platform::setWorkspace(nullptr);
        platform::setNotificationCenter(nullptr);
    }

    // Posts a mouse notification under the agent's name. All three values travel as text, and the
    // product id is decimal: "21004" is 0x520C.
    void mouse(const QString &productId, const QString &code, const QString &state)
    {
        center.post(QLatin1String(kPostMouseData), QStringLiteral("QuillmereAgent"),
                    {{"ProductID", productId}, {"MouseFlag", code}, {"MouseState", state}});
    }
    // Unlike mouse(), this posts with the driver's own name as the object. The check value is what
    // the devices' m_Rotated flag follows: "1" sets it and "0" clears it.
    void rotate(const QString &degrees, const QString &check)
    {
        center.post(QLatin1String(kScreenRotate), QLatin1String(kDriverName),
                    {{"ScreenRotate", degrees}, {"RotateCheck", check}});
    }

    // Members are destroyed in reverse order of declaration, so the delegate goes first, while the
    // services it was launched on still exist, and the guard goes last.
    test::DeviceListGuard guard;
    platform::LocalNotificationCenter center;
    platform::TestWorkspace workspace;
    platform::LocalAppleEventServer server{QLatin1String(kDriverName)};
    FakeScreens screens;
    AppDelegate delegate;
};

} // namespace

// Codes 5 and 6 reach only devices whose product id matches, here both 0x520C displays. Code 7
// reaches all three devices, whatever product it names.
TEST_F(Delegate, ScrollingGoesToItsProductAndEverythingElseToAll)
{
    auto *display = RecordingTablet::add(1001, 0x520C, 0x32);
    auto *tablet = RecordingTablet::add(1002, 0x5201, 0x10);
    auto *display2 = RecordingTablet::add(1003, 0x520C, 0x32);

    mouse("21004", "5", "1");
    mouse("21004", "6", "0");
    // No listed device has product 99, yet code 7 is still delivered to all of them.
    mouse("99", "7", "1");
    mouse("21004", "7", "0");
    mouse("x", "7", "1"); // not a number: ignored
    const QStringList onDisplay{"SendMacMouseEvent(5,1)", "SendMacMouseEvent(6,0)", "SendMacMouseEvent(7,1)",
                                "SendMacMouseEvent(7,0)"};
    EXPECT_EQ(display->calls, onDisplay);
    EXPECT_EQ(display2->calls, onDisplay);
    EXPECT_EQ(tablet->calls, (QStringList{"SendMacMouseEvent(7,1)", "SendMacMouseEvent(7,0)"}));
}

TEST_F(Delegate, RotationTurnsThePenDisplayAndSetsEveryDevicesFlag)
{
    auto *display = RecordingTablet::add(1001, 0x520C, 0x32);
    auto *tablet = RecordingTablet::add(1002, 0x5201, 0x10);
    // Two of these names count as pen displays. The first one in the list is turned and the second
    // is left alone.
    screens.list = {{1, "Built-in Display", "uuid-main"}, {2, "Quillmere Pen Display 13", "uuid-pen"},
                    {3, "QMD1612", "uuid-second-pen"}};

    rotate("90", "1");
    EXPECT_EQ(screens.rotations, QStringList{"uuid-pen@90"});
    EXPECT_TRUE(display->m_Rotated && tablet->m_Rotated);

    // Out-of-range values are refused whole: nothing turns, no flag changes.
    for (auto bad : {std::make_pair("45", "0"), std::make_pair("90", "2"), std::make_pair("ninety", "0")}) {
        // Both flags are set at this point. Two of the three requests carry check "0", so one that
        // was only partly refused would clear the flags and show below.
        rotate(bad.first, bad.second);
        EXPECT_EQ(screens.rotations.size(), 1) << bad.first << "/" << bad.second;
        EXPECT_TRUE(display->m_Rotated && tablet->m_Rotated) << bad.first << "/" << bad.second;
    }

    // A pen display with a large display number is the agent's to turn.
    screens.list = {{70000000, "RPX1612", "uuid-far"}};
    rotate("180", "0");
    // The count stays at the one turn made at the start, while check "0" still clears both flags.
    EXPECT_EQ(screens.rotations.size(), 1);
    EXPECT_FALSE(display->m_Rotated || tablet->m_Rotated);

    // No screen is a pen display's: nothing turns, and the log says so on
    // one line, naming the screens it saw; the flags still follow.
    screens.list = {{1, "Built-in Display", "uuid-main"}, {2, "XWAYLAND1", "uuid-x"}};
    {
        test::CapturedLog log;
        rotate("90", "1");
        EXPECT_EQ(screens.rotations.size(), 1);
        EXPECT_EQ(log.matching(QStringLiteral("No screen is a pen display's")),
                  QStringList{"No screen is a pen display's (screens: \"Built-in Display\", \"XWAYLAND1\"): nothing is "
                              "turned to 90 degrees"});
        // The flags were cleared by the previous request, so finding them set shows that they
        // follow even when no screen is turned.
        EXPECT_TRUE(display->m_Rotated && tablet->m_Rotated);
    }

    // Without a display service the flags still follow.
    setScreenRotationHook(nullptr);
    rotate("270", "1");
    EXPECT_TRUE(display->m_Rotated && tablet->m_Rotated);
}

TEST_F(Delegate, AnswersTheCoreEvents)
{
    platform::LocalAppleEventClient client;
    // The target is written in lower case here and in mixed case below, and both must reach the
    // server. A parameter the query does not need, "xxxx", must not stop the answer.
    platform::AppleEventReply reply =
        client.send(QStringLiteral("quillmeredriver"), {"core", "getd", {{"xxxx", QByteArray("anything")}}});
    EXPECT_TRUE(reply.delivered);
    EXPECT_EQ(reply.params.value("----"), QByteArray("\x4D\x43\x61\x57", 4));
    EXPECT_TRUE(client.send(QStringLiteral("QuillmereDriver"), {"core", "cnte", {}}).delivered);
    EXPECT_TRUE(client.send(QStringLiteral("QuillmereDriver"), {"core", "setd", {}}).delivered);
}

TEST_F(Delegate, ReopensTheDevicesASecondAfterTheSessionReturns)
{
    auto *a = RecordingTablet::add(1001, 0x520C, 0x32);
    auto *b = RecordingTablet::add(1002, 0x5201, 0x10);
    QElapsedTimer timer;
    timer.start();
    workspace.raiseEvent(platform::WorkspaceEvent::SessionDidBecomeActive);
    // One pass of the event loop must not reopen anything yet: the work waits for a delay instead
    // of running inside the event.
    QCoreApplication::processEvents();
    EXPECT_TRUE(a->calls.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(b->calls, QStringList{"ReopenHidDevice"}, 30000);
    // The clock was started before the event was raised, so it covers the whole delay. The bound
    // is 900 and not 1000 because coarse Qt timers may fire a little early.
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_EQ(a->calls, QStringList{"ReopenHidDevice"});
}

TEST_F(Delegate, PostsDeviceNotificationsWithTheDriverAsObject)
{
    // Built by hand so that the path and product name are filled in before AddDevice, which posts
    // the arrival notification.
    auto device = std::make_unique<RecordingTablet>(4871, 0x520C, 0x32, "Ma1b2c3d4e5f6");
    std::strcpy(device->m_DeviceAttributes.DevicePath, "vid_28BD&pid_520C&mi_00_4871");
    std::strcpy(device->m_DeviceAttributes.ProductName, "Pen Display 13");
    // AddDevice takes ownership, so the raw pointer is taken before the move. It must not be used
    // after RemoveDevice.
    RecordingTablet *display = device.get();
    ASSERT_TRUE(CTablet::AddDevice(std::move(device)));
    uint8_t report[64] = {2, 0xF0};
    // A mark in the last byte shows that the whole 64-byte report travels, not just its beginning.
    report[63] = 0x99;
    display->SendPostNotifactionToUI(report, 64);
    display->SendPostNotifactionScreenChangeToUI();
    ASSERT_TRUE(CTablet::RemoveDevice(4871));

    // Arrival, packet, screen change and removal, in the order they were caused. The count is
    // asserted first because the checks below index the list and keep references into it, which
    // hold only until something else is posted.
    ASSERT_EQ(center.posted.size(), 4);
    const auto &arrived = center.posted[0];
    EXPECT_EQ(arrived.name, QStringLiteral("OnDevErorezEdeDeviceArrivedByOket"));
    EXPECT_EQ(arrived.object, QStringLiteral("QuillmereDriver"));
    EXPECT_EQ(arrived.userInfo.value("DevicePath").toString(), QStringLiteral("vid_28BD&pid_520C&mi_00_4871"));
    EXPECT_EQ(arrived.userInfo.value("MacAddress").toString(), QStringLiteral("Ma1b2c3d4e5f6"));

    const auto &packet = center.posted[1];
    EXPECT_EQ(packet.name, QStringLiteral("OnDevErorezEdeDeviceReceivedPacketByOket"));
    EXPECT_EQ(packet.userInfo.value("TabletPacket").toByteArray(), QByteArray(reinterpret_cast<char *>(report), 64));
    EXPECT_EQ(packet.userInfo.value("ProductID").toString(), QStringLiteral("21004"));
    EXPECT_EQ(packet.userInfo.value("MacAddress").toString(), QStringLiteral("Ma1b2c3d4e5f6"));

    const auto &screen = center.posted[2];
    EXPECT_EQ(screen.name, QStringLiteral("OnDevErorezEdeScreenChangeByOket"));
    EXPECT_EQ(screen.userInfo.value("ScreenChange").toString(), QStringLiteral("Pen Display 13"));
    EXPECT_EQ(screen.userInfo.value("ProductID").toString(), QStringLiteral("21004"));

    EXPECT_EQ(center.posted[3].name, QStringLiteral("OnDevErorezEdeDeviceRemovedByOket"));
    EXPECT_EQ(center.posted[3].userInfo.value("DevicePath").toString(), QStringLiteral("vid_28BD&pid_520C&mi_00_4871"));

    // A key that is not UTF-8 is left out rather than sent garbled.
    RecordingTablet::add(1002, 0x5201, 0x10, "M\xff\xfe");
    // Adding the device posted its arrival, which is now the last entry. Only the unreadable key
    // is missing from it; the rest of the notification is sent.
    EXPECT_FALSE(center.posted.last().userInfo.contains("MacAddress"));
    EXPECT_TRUE(center.posted.last().userInfo.contains("DevicePath"));
}

TEST_F(Delegate, TheProgramsRotationTurnsThePenDisplayThroughTheDisplayService)
{
    platform::TestDisplays layout({platform::TestDisplays::display(1, 0, 0, 1920, 1080, "Built-in"),
                                   platform::TestDisplays::display(2, 1920, 0, 1920, 1080, "Pen Display 16")});
    platform::setDisplays(&layout);
    // Replaces the fixture's FakeScreens with the program's own hook, so the request runs through
    // to the display layout above. TearDown resets the hook.
    setScreenRotationHook(&displayServiceRotation());

    rotate("90", "1");
    ASSERT_EQ(layout.rotateCalls(), 1);
    const auto displays = layout.layout();
    EXPECT_EQ(displays[1].info.rotation, 90);
    // A quarter turn swaps the sides: 1920 by 1080 becomes 1080 wide.
    EXPECT_EQ(displays[1].info.width, 1080);
    EXPECT_EQ(displays[0].info.rotation, 0);

    // The layout is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    platform::setDisplays(nullptr);
}

TEST_F(Delegate, TextsThatAreNotWholeUtf8AreLeftOut)
{
    // Each text goes into the product name. In the cut cases 0xC3 announces a two-byte character
    // and 0xE2 a three-byte one, but the string ends before the character is complete.
    struct Case
    {
        const char *what;
        const char *text;
        bool sent;
    } cases[] = {
        {"plain", "Pen Display 13", true},
        {"a whole two-byte character", "Pen Display \xc3\xa9", true},
        {"bytes that are never UTF-8", "Pen \xff\xfe", false},
        {"a character cut after its first byte", "Pen Display \xc3", false},
        {"a character cut after two of three bytes", "Pen Display \xe2\x82", false},
    };
    auto *display = RecordingTablet::add(4871, 0x520C, 0x32, "Ma1b2c3d4e5f6");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the whole buffer so that no bytes of a longer name from an earlier case remain
        // behind the new text.
        std::memset(display->m_DeviceAttributes.ProductName, 0, sizeof display->m_DeviceAttributes.ProductName);
        std::strcpy(display->m_DeviceAttributes.ProductName, c.text);
        display->SendPostNotifactionScreenChangeToUI();
        const platform::Notification &n = center.posted.last();
        EXPECT_EQ(n.userInfo.contains("ScreenChange"), c.sent);
        if (c.sent) {
            EXPECT_EQ(n.userInfo.value("ScreenChange").toString(), QString::fromUtf8(c.text));
        }
        // A refused text removes only its own key; the notification is still posted with the
        // product id.
        EXPECT_EQ(n.userInfo.value("ProductID").toString(), QStringLiteral("21004"));
    }
}
