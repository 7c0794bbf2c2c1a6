// The driver's and the system's notifications reaching the callback table,
// the mouse-data post and the key monitor.

#include "FakeDriver.h"

#include "agent/devicelink/DriverCallbacks.h"
#include "agent/devicelink/MacDriverHandleClass.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::devicelink;
using quill::test::FakeDriver;

namespace {

// What the callbacks received; the table holds plain functions.
struct Calls
{
    QList<QByteArray> packets;
    QList<int> packetLengths;
    QList<int> productIds;
    QList<QByteArray> keys;
    QList<QPair<QByteArray, int>> addRemove;
    // Holds the state of the latest add or remove call only, since each call overwrites it.
    bool addRemoveKeyNull = false;
    QList<int> wake;
    QList<int> screens;
    QStringList shown, hidden, apps;
};
// The callbacks take no context argument, so this pointer is how they find the running test's
// record. It is valid only from SetUp to TearDown, and a callback outside that span would write
// through null.
Calls *g_calls = nullptr;

void onAddRemove(char *path, int state, const char *key)
{
    // A null path is recorded as "(null)", so a test can tell a missing path from an empty one.
    g_calls->addRemove << qMakePair(QByteArray(path ? path : "(null)"), state);
    g_calls->addRemoveKeyNull = key == nullptr;
}
void onPacket(unsigned char *report, int length, int productId, const char *key)
{
    // Copies 32 bytes whatever the length says. This relies on the caller handing over a buffer of
    // at least 32 bytes, and it lets the tests check the zeros after a short report.
    g_calls->packets << QByteArray(reinterpret_cast<const char *>(report), 32);
    g_calls->packetLengths << length;
    g_calls->productIds << productId;
    g_calls->keys << QByteArray(key ? key : "(null)");
}
void onApp(const char *name) { g_calls->apps << QString::fromUtf8(name); }
void onShow(const char *text) { g_calls->shown << QString::fromUtf8(text); }
void onHide(const char *text) { g_calls->hidden << QString::fromUtf8(text); }
void onWake(int event) { g_calls->wake << event; }
void onScreen(int productId) { g_calls->screens << productId; }

class Notifications : public ::testing::Test
{
protected:
    FakeDriver driver;
    Calls calls;
    std::unique_ptr<QuillmereDriverSDK> client;

    // The record is set and the callbacks are registered before the client is created, so that
    // nothing it passes on can meet an unset record or an old table.
    void SetUp() override
    {
        g_calls = &calls;
        registerCallBack(onAddRemove);
        registerTabletPacketCallBack(onPacket);
        registerApplicationCallBack(onApp);
        registerAppShowUICallBack(onShow);
        registerAppHideUICallBack(onHide);
        registerWakeUpCallBack(onWake);
        registerScreenChangeCallBack(onScreen);
        client = std::make_unique<QuillmereDriverSDK>();
    }

    void TearDown() override
    {
        // The client goes first, while the record and the fake driver still exist, so nothing can
        // call back into a record that is gone.
        client.reset();
        MacDriverHandleClass::InitMacDriver(); // the table as the program has it
        g_calls = nullptr;
    }

    // The default product id is 20994, which is 0x5202 in decimal text and fits the address key
    // below. Passing an empty map leaves the product id out altogether.
    void packet(const QByteArray &bytes, const QVariantMap &extra = {{QStringLiteral("ProductID"), QStringLiteral("20994")}})
    {
        QVariantMap info = extra;
        info.insert(QStringLiteral("TabletPacket"), bytes);
        info.insert(QStringLiteral("MacAddress"), QStringLiteral("M5c1028bd5202"));
        driver.post(kDevicePacket, info);
    }
};

} // namespace

TEST_F(Notifications, PacketsArriveAsAtMost32BytesWithTheirLength)
{
    QByteArray long64(64, '\0');
    // The bytes run from 1 to 64, so each position is distinct and the comparison shows that the
    // first 32 were kept. The length handed on is cut to 32 as well.
    for (int i = 0; i < 64; ++i)
        long64[i] = char(i + 1);
    packet(long64);
    packet(QByteArray("\x02\xF0\x01\x02\x03\x04\x05\x06\x07", 9));
    // An empty packet without a product id is still delivered, as 32 zeros with length 0 and
    // product id 0.
    packet(QByteArray(), {});

    ASSERT_EQ(calls.packets.size(), 3);
    EXPECT_EQ(calls.packets[0], long64.left(32));
    EXPECT_EQ(calls.packetLengths[0], 32);
    // The 9 bytes sent are followed by 23 zeros to fill the 32, so nothing of the longer packet
    // before may remain.
    EXPECT_EQ(calls.packets[1], QByteArray("\x02\xF0\x01\x02\x03\x04\x05\x06\x07", 9) + QByteArray(23, '\0'));
    EXPECT_EQ(calls.packetLengths[1], 9);
    EXPECT_EQ(calls.productIds, (QList<int>{20994, 20994, 0}));
    EXPECT_EQ(calls.keys[0], QByteArray("M5c1028bd5202"));
    EXPECT_EQ(calls.packets[2], QByteArray(32, '\0'));
    EXPECT_EQ(calls.packetLengths[2], 0);
}

TEST_F(Notifications, ProductIdsAreReadFromTheirLeadingDigits)
{
    const struct
    {
        const char *text;
        int value;
    } rows[] = {{"20994", 20994}, {"21004abc", 21004}, {"abc", 0}, {"", 0}, {" 7", 7}, {"99999999999", INT_MAX}};
    for (const auto &r : rows)
        EXPECT_EQ(leadingInteger(QLatin1String(r.text)), r.value) << r.text;

    driver.post(kScreenChange, {{QStringLiteral("ProductID"), QStringLiteral("21004")}});
    // A screen change without a product id is not dropped but reported with 0.
    driver.post(kScreenChange, {});
    EXPECT_EQ(calls.screens, (QList<int>{21004, 0}));
}

TEST_F(Notifications, OnlyTheirOwnSendersAreHeard)
{
    // The contents are valid, so each post below can be refused only for its pid or its object. In
    // the fake process list, pid 99 is a stranger and pid 77 is the launcher.
    const QVariantMap info{{QStringLiteral("TabletPacket"), QByteArray("\x02\xF0", 2)},
                           {QStringLiteral("ProductID"), QStringLiteral("20994")}};
    driver.post(kDevicePacket, info, 99);                                   // a stranger
    driver.post(kDevicePacket, info, 0);                                    // nobody known
    driver.post(kDevicePacket, info, FakeDriver::kDriverPid, QStringLiteral("Other")); // the wrong object
    driver.post(kDeviceArrived, {{QStringLiteral("DevicePath"), QStringLiteral("p")}}, 99);
    driver.post(kShowUI, {}, FakeDriver::kDriverPid, QString()); // the driver is not the launcher
    driver.post(kHideUI, {}, 99, QString());
    EXPECT_TRUE(calls.packets.isEmpty());
    EXPECT_TRUE(calls.addRemove.isEmpty());
    EXPECT_TRUE(calls.shown.isEmpty());
    EXPECT_TRUE(calls.hidden.isEmpty());

    // The same posts as above now come from pid 77 and are heard. The callback gets the text
    // "Quillmere" although the notification carries no information.
    driver.post(kShowUI, {}, 77, QString());
    driver.post(kHideUI, {}, 77, QString());
    EXPECT_EQ(calls.shown, QStringList{QStringLiteral("Quillmere")});
    EXPECT_EQ(calls.hidden, QStringList{QStringLiteral("Quillmere")});
}

TEST_F(Notifications, ARemovalDropsOnlyTheTabletWithThatWholePath)
{
    // The first path is the beginning of the second, so matching by prefix would drop the wrong
    // tablet. The third has an empty path, which a removal with an empty or missing path must not
    // match.
    driver.devices = {{0x1001, 0x5201, "M000000005201", "vid_28BD&pid_5201&mi_02_12"},
                      {0x1002, 0x5201, "M000000015201", "vid_28BD&pid_5201&mi_02_123"},
                      {0x1003, 0x5202, "M000000005202", ""}};
    // Asking for the count also fills the client's list, which the removals below work on.
    ASSERT_EQ(client->getConnectCount(), 3);

    driver.post(kDeviceRemoved, {{QStringLiteral("DevicePath"), QStringLiteral("vid_28BD&pid_5201&mi_02_123")}});
    driver.post(kDeviceRemoved, {{QStringLiteral("DevicePath"), QString()}});
    driver.post(kDeviceRemoved, {});
    // Every removal reaches the callback, even the two that match no tablet, so the callback must
    // cope with a null path and a null key.
    ASSERT_EQ(calls.addRemove.size(), 3);
    EXPECT_EQ(calls.addRemove[0], qMakePair(QByteArray("vid_28BD&pid_5201&mi_02_123"), 2));
    EXPECT_TRUE(calls.addRemoveKeyNull);
    EXPECT_EQ(calls.addRemove[2].first, QByteArray("(null)"));

    // The fake driver still lists all three devices, so a result of two shows the client's own
    // list and not a fresh question to the driver.
    const std::vector<tagDeviceAttributes> left = client->listedTablets();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_STREQ(left[0].DevicePath, "vid_28BD&pid_5201&mi_02_12");
    EXPECT_STREQ(left[1].DevicePath, "");

    driver.post(kDeviceArrived, {{QStringLiteral("DevicePath"), QStringLiteral("vid_28BD&pid_5202&mi_02_9")},
                                 {QStringLiteral("MacAddress"), QStringLiteral("M5c1028bd5202")}});
    // An arrival is reported with state 1, where a removal has 2.
    EXPECT_EQ(calls.addRemove.last(), qMakePair(QByteArray("vid_28BD&pid_5202&mi_02_9"), 1));
}

// The list is asked for in several questions; a device that leaves between
// the one that gives its handle and the one that gives its identity has no
// path its removal could name. Its removal must leave the others listed
// alone, as a device that left before the count was asked.
TEST_F(Notifications, ATabletThatLeavesBetweenItsHandleAndItsIdentityIsNotListedAfterItsRemoval)
{
    driver.devices = {{0x1001, 0x5201, "M5c1028bd5201", "vid_28BD&pid_5201&mi_02_4096"},
                      {0x1002, 0x5203, "M5c1028bd5203", "vid_28BD&pid_5203&mi_02_4097"}};
    // The driver still counts this device and gives its handle, but refuses the question for its
    // identity. The client then counts 2 entries and reports the list as incomplete.
    driver.leftIds = {0x1002};
    bool complete = true;
    EXPECT_EQ(client->getConnectCount(&complete), 2);
    EXPECT_FALSE(complete) << "one identity was not given";

    // The driver stops listing the device before it announces the removal, so a client that asks
    // again at that moment gets the shorter list.
    driver.devices.removeLast();
    driver.post(kDeviceRemoved, {{QStringLiteral("DevicePath"), QStringLiteral("vid_28BD&pid_5203&mi_02_4097")},
                                 {QStringLiteral("MacAddress"), QStringLiteral("M5c1028bd5203")}});
    // One entry remains, although the one that left never had a path to compare. The other must
    // keep its own path.
    const std::vector<tagDeviceAttributes> left = client->listedTablets();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_STREQ(left[0].DevicePath, "vid_28BD&pid_5201&mi_02_4096");
}

TEST_F(Notifications, TheWorkspaceEventsReachTheirCallbacks)
{
    // The name has to be set before the event is raised, because the callback is given the name of
    // the application in front at that time.
    driver.workspace.setFrontApplicationName(QStringLiteral("krita"));
    driver.workspace.raiseEvent(platform::WorkspaceEvent::DidActivateApplication);
    driver.workspace.raiseEvent(platform::WorkspaceEvent::DidWake);
    driver.workspace.raiseEvent(platform::WorkspaceEvent::ScreensDidSleep);
    EXPECT_EQ(calls.apps, QStringList{QStringLiteral("krita")});
    // Waking is reported as 1 and the screens going to sleep as 2.
    EXPECT_EQ(calls.wake, (QList<int>{1, 2}));
}

TEST_F(Notifications, TheMousePostCarriesDecimalTexts)
{
    client->sendMacMouseEvent(5, 1, 20994);
    ASSERT_EQ(driver.center.posted.size(), 1);
    const platform::Notification &n = driver.center.posted[0];
    EXPECT_EQ(n.name, QStringLiteral("OnPostMouseDataToDriver"));
    EXPECT_EQ(n.object, QStringLiteral("QuillmereAgent"));
    // The whole map is compared, so an additional entry would fail as well as a wrong one. The
    // numbers must arrive as text.
    EXPECT_EQ(n.userInfo, (QVariantMap{{QStringLiteral("MouseFlag"), QStringLiteral("5")},
                                       {QStringLiteral("MouseState"), QStringLiteral("1")},
                                       {QStringLiteral("ProductID"), QStringLiteral("20994")}}));
}

TEST_F(Notifications, TheKeyMonitorLearnsCodesUnderUpperCaseText)
{
    // The target has no use for keys itself. The events must be noticed on their way through the
    // application, which is why they go through sendEvent.
    QObject target;
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 'a', 0, QStringLiteral("a"));
    QCoreApplication::sendEvent(&target, &a);
    // The result is a key code and not the event's scan code: text "5" with scan code 14 is looked
    // up as 23, and "a" with 38 as 0.
    QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, 14, '5', 0, QStringLiteral("5"));
    QCoreApplication::sendEvent(&target, &five);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier, 39, 's', 0, QStringLiteral("s"));
    QCoreApplication::sendEvent(&target, &release);

    EXPECT_EQ(client->GetKeyCharToKeyCode("A"), 0);
    // The text is stored in upper case and the lookup does not convert, so a lower-case query
    // finds nothing. Key code 0 is a valid answer, and only -1 means unknown.
    EXPECT_EQ(client->GetKeyCharToKeyCode("a"), -1);
    EXPECT_EQ(client->GetKeyCharToKeyCode("5"), 23);
    // S was only seen being released, and a release teaches nothing.
    EXPECT_EQ(client->GetKeyCharToKeyCode("S"), -1);
    EXPECT_EQ(client->GetKeyCharToKeyCode(nullptr), -1);
}
