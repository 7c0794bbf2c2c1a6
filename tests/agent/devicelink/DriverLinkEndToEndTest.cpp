// The agent's driver link against the real driver on a private session bus,
// with a pen tablet (0x5201) and a remote (0x5202) played on virtual-device
// sockets.

#include "RealDriverFixture.h"

#include "agent/devicelink/QuillmereDriverSDK.h"
#include "support/Spin.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace quill;
using namespace quill::devicelink;
using quill::test::spinUntil;

namespace {

// Spaces only group the bytes for the reader and are dropped before decoding.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// What reaches the final receivers.
struct Received : DeviceLinkReceiver
{
    // Holds copies of the bytes and the key, so a packet can be examined long after the callback
    // that brought it has returned.
    struct Packet
    {
        QByteArray bytes;
        int productId = 0;
        QByteArray key;
        bool onMainThread = false;
    };
    QList<QPair<QByteArray, int>> addRemove; // path, state
    QList<Packet> packets;

    void ReceviceTabletAddRemove(char *path, int state, const char *) override
    {
        // A null path is stored as an empty one. The key is not kept, as the test identifies the
        // removal by path and state.
        addRemove << qMakePair(QByteArray(path ? path : ""), state);
    }
    void ReceviceTabletHotKeyData(unsigned char *report, int length, int productId, const char *key) override
    {
        // The thread is noted inside the callback, the only place where it can be seen which one
        // delivered the packet.
        packets << Packet{QByteArray(reinterpret_cast<const char *>(report), length), productId,
                          QByteArray(key ? key : ""), QThread::currentThread() == qApp->thread()};
    }
};

class DriverLink : public test::RealDriverTest
{
protected:
    Received received;
    // Hands the recorder to the base fixture as the receiver for the agent's notifications.
    DeviceLinkReceiver &window() override { return received; }
};

} // namespace

TEST_F(DriverLink, ListsCommandsAndHearsTheDevicesOfTheRealDriver)
{
    startWithTabletAndRemote();
    MacDriverHandleClass facade;
    // Arrivals come from another process at their own pace, so the test waits for both before it
    // asks for the list; the count below would otherwise depend on timing.
    ASSERT_TRUE(spinUntil([&] { return received.addRemove.size() == 2; }, 15000));
    ASSERT_TRUE(spinUntil([&] { return remoteIsHeard(); }, 15000));

    // The result is the number of devices listed, here 2. The end of the test expects -1 once
    // there is no driver.
    ASSERT_EQ(facade.InitBackstageDriver(), 2);

    struct Expected
    {
        const char *position;
        int productId;
        const char *key;
        int typeCode;
    };
    const Expected expected[] = {{"PID_0", 0x5201, "M5c1028bd5201", 0x10}, {"PID_1", 0x5202, "M5c1028bd5202", 0x20}};
    QByteArray tabletPath;
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.position);
        tagDeviceAttributes identity;
        ASSERT_TRUE(facade.GetTabletDeviceInfo(&identity, e.position, nullptr));
        EXPECT_STREQ(identity.mac, e.key);
        EXPECT_EQ(identity.vend_pid, e.productId);
        EXPECT_EQ(identity.DeviceType[1], e.typeCode);
        const QString path = QString::fromLatin1(identity.DevicePath);
        // For 0x5201 this gives "vid_28BD&pid_5201&mi_02_"; the rest of the path is a number the
        // test cannot know beforehand.
        const QString prefix = QStringLiteral("vid_28BD&pid_%1&mi_02_").arg(QString::number(e.productId, 16).toUpper());
        EXPECT_TRUE(path.startsWith(prefix)) << path.toStdString();
        // toUInt() gives 0 for text that is not a number, so this also fails on a malformed
        // ending.
        EXPECT_GE(path.section(QLatin1Char('_'), -1).toUInt(), 1000u);
        if (e.productId == 0x5201)
            tabletPath = path.toLatin1();
    }

    // A colour report for the remote reaches it as written, addressed to it.
    const QByteArray remoteId = hex("5c 10 28 bd 52 02");
    uint8_t report[32] = {0x02, 0xB4, 0x01, 0x01, 0x00, 0x00, 0xFF, 0x80, 0x00, 0x00};
    // The remote's address fills bytes 10 to 15. With the ten before it and sixteen zeros after
    // it, the report is 32 bytes long.
    std::memcpy(report + 10, remoteId.constData(), 6);
    // Reports received earlier are skipped, so one from the start-up cannot satisfy the wait.
    const int before = remoteReceived.size();
    facade.sendRemoteTabletColor(report, 0x5202, "M5c1028bd5202");
    ASSERT_TRUE(spinUntil([&] {
        for (int i = before; i < remoteReceived.size(); ++i)
            if (remoteReceived[i].startsWith(hex("02 B4 01 01 00 00 FF 80")))
                return true;
        return false;
    }));
    for (int i = before; i < remoteReceived.size(); ++i) {
        if (remoteReceived[i].startsWith(hex("02 B4 01 01 00 00 FF 80"))) {
            // The wait looks only at the first eight bytes; here the whole report is compared,
            // address and trailing zeros included.
            EXPECT_EQ(remoteReceived[i], hex("02 B4 01 01 00 00 FF 80 00 00") + remoteId + QByteArray(16, '\0'));
        }
    }

    // A key press on the remote reaches the packet receiver on the main thread.
    const QByteArray press = hex("02 F0 01 00 00 00 00 00 00 00 00 00") + remoteId + QByteArray(14, '\0');
    remote->sendInputReport(press);
    ASSERT_TRUE(spinUntil([&] {
        return std::any_of(received.packets.cbegin(), received.packets.cend(),
                           [](const Received::Packet &p) { return p.bytes.startsWith(hex("02 F0 01")); });
    }));
    for (const Received::Packet &p : received.packets) {
        if (!p.bytes.startsWith(hex("02 F0 01")))
            continue;
        EXPECT_EQ(p.bytes, press);
        // 20994 is 0x5202 in decimal.
        EXPECT_EQ(p.productId, 20994);
        EXPECT_EQ(p.key, QByteArray("M5c1028bd5202"));
        EXPECT_TRUE(p.onMainThread);
    }

    // A scroll step through the mouse notification.
    facade.sendMouseEvent(5, true, 0x5201);
    ASSERT_TRUE(spinUntil([&] { return !logOf("scroll").empty(); }));
    facade.InitBackstageDriver(); // a round trip: the driver handled everything before
    // The wait above ends at the first scroll entry; after the round trip, a second one caused by
    // the same call would be in the log too.
    EXPECT_EQ(logOf("scroll").size(), 1u);

    // The tablet leaves: exactly its entry goes.
    tablet->unplug();
    // Two arrivals came before, so the third entry is the removal.
    ASSERT_TRUE(spinUntil([&] { return received.addRemove.size() == 3; }));
    EXPECT_EQ(received.addRemove.last(), qMakePair(tabletPath, 2));
    const std::vector<tagDeviceAttributes> left = QuillmereDriverSDK::shareInstance()->listedTablets();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].vend_pid, 0x5202);

    // Without a driver nothing is sent.
    driver.kill();
    driver.waitForFinished(5000);
    EXPECT_EQ(CTBLDeviceControl::GetDeviceConnected(), -1);
    // A value other than zero, so the check below can show that a failed call leaves the output
    // untouched.
    uint64_t handle = 7;
    EXPECT_EQ(CTBLDeviceControl::GetDeviceId(0, &handle), platform::procNotFound);
    EXPECT_EQ(handle, 7u);
    EXPECT_EQ(QuillmereDriverSDK::shareInstance()->setRemoteTabletColor(report, 0x5202, "M5c1028bd5202"),
              platform::procNotFound);
    EXPECT_EQ(facade.InitBackstageDriver(), -1);
}
