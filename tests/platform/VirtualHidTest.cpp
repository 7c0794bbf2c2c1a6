/*
 * Plugs simulated HID devices in as sockets in a temporary directory and checks what managers
 * watching that directory make of them. A host connects, reads the device's identity frame and
 * reports an arrival; from then on input reports travel from the device to the host's recorded
 * list, and output reports travel back as a signal on the device. All of this moves on the Qt
 * event loop, so a test has to spin the loop before it looks at a result. The remaining tests call
 * the frame, JSON, hex and report descriptor helpers directly, without a socket.
 */
#include "platform/HidrawHidManager.h"
#include "platform/VirtualHidDevice.h"
#include "platform/VirtualHidManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/SampleDevices.h"
#include "support/Spin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quill::platform;
using quill::test::spinUntil;

namespace {

// The sample identity that tests copy and alter. String 103 is a USB string descriptor, whose
// first byte is its whole length, 8, and whose second is the type, 3, followed by six data bytes.
VirtualDeviceIdentity penDisplay()
{
    VirtualDeviceIdentity id;
    id.properties.vendorId = 0x28BD;
    id.properties.productId = 0x520C;
    id.properties.product = QStringLiteral("Pen Display");
    id.properties.maxInputReportSize = 64;
    id.properties.maxOutputReportSize = 64;
    id.properties.interfaceNumber = 0;
    id.strings[103] = {8, 3, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    return id;
}

// Records what a manager reports, in the order it comes. The input callback is set inside the
// arrival callback, so it is in place before the event loop can bring the first report. The
// callbacks capture this, so a Host must stay where it was constructed.
struct Host {
    VirtualHidManager manager;
    std::vector<uint32_t> arrived, removed;
    std::vector<std::pair<uint32_t, QByteArray>> inputs;
    explicit Host(const QString &dir) : manager(dir)
    {
        manager.setArrivalCallback([this](uint32_t id) {
            arrived.push_back(id);
            manager.setInputReportCallback(id, [this](uint32_t sid, const uint8_t *r, size_t n) {
                inputs.push_back({sid, QByteArray(reinterpret_cast<const char *>(r), int(n))});
            });
        });
        manager.setRemovalCallback([this](uint32_t id) { removed.push_back(id); });
    }
};

} // namespace

// A frame is a 32-bit little-endian length, a type byte and the payload, and the length counts the
// type: three payload bytes give 4.
TEST(VirtualHid, FramesSplitAnywhereAndBrokenLengthsAreRefused)
{
    QByteArray stream = encodeFrame('I', QByteArray("\x02\xA0\x01", 3)) + encodeFrame('O', QByteArray("\x02", 1));
    EXPECT_EQ(stream.left(8), QByteArray("\x04\x00\x00\x00I\x02\xA0\x01", 8));
    QByteArray buffer;
    std::vector<std::pair<char, QByteArray>> got;
    for (char byte : stream) { // one byte at a time
        buffer.append(byte);
        char type;
        QByteArray payload;
        while (takeFrame(buffer, type, payload) == FrameStatus::Complete)
            got.push_back({type, payload});
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, 'I');
    EXPECT_EQ(got[0].second, QByteArray("\x02\xA0\x01", 3));
    EXPECT_EQ(got[1].first, 'O');

    // A length of 0 has no room for the type byte, and 0x7FFFFFFF would mean waiting for two
    // gigabytes; both are refused on the four length bytes alone.
    for (QByteArray bad : {QByteArray("\x00\x00\x00\x00", 4), QByteArray("\xFF\xFF\xFF\x7F", 4)}) {
        char type;
        QByteArray payload;
        EXPECT_EQ(takeFrame(bad, type, payload), FrameStatus::Corrupt);
    }
}

TEST(VirtualHid, IdentityJsonKeepsEveryFieldAndRefusesNonsense)
{
    VirtualDeviceIdentity in = penDisplay();
    in.properties.manufacturer = QStringLiteral("Maker");
    in.properties.serialNumber = QStringLiteral("S1");
    VirtualDeviceIdentity out;
    QString error;
    ASSERT_TRUE(identityFromJson(identityToJson(in), out, &error)) << error.toStdString();
    EXPECT_EQ(out.properties.productId, 0x520C);
    EXPECT_EQ(out.properties.product, QStringLiteral("Pen Display"));
    EXPECT_EQ(out.properties.serialNumber, QStringLiteral("S1"));
    EXPECT_EQ(out.properties.interfaceNumber, 0);
    EXPECT_EQ(out.strings[103], in.strings[103]);

    // In turn: not an object, a number given as text, a product id above 65535, a lone hex digit,
    // and a string index that is not a number.
    const char *bad[] = {
        "[]", "{\"vendorId\": \"x\"}", "{\"productId\": 70000}",
        "{\"strings\": {\"100\": \"12 3\"}}", "{\"strings\": {\"abc\": \"12\"}}",
    };
    for (const char *json : bad)
        EXPECT_FALSE(identityFromJson(json, out, &error)) << json;
    ASSERT_TRUE(identityFromJson("{\"vendorId\":10428,\"strings\":{\"3\":\"04 03 41 00\"}}", out, &error));
    EXPECT_EQ(out.strings[3], (std::vector<uint8_t>{4, 3, 0x41, 0}));
    ASSERT_TRUE(identityFromJson("{\"vendorId\":10428}", out, &error));
    EXPECT_FALSE(out.hasStrings);
}

TEST(VirtualHid, DeviceArrivesReportsBothWaysAndLeavesWithoutLaterCallbacks)
{
    QTemporaryDir dir;
    Host host(dir.path());
    host.manager.setMatching({{0x28BD, 0x520C}});
    ASSERT_TRUE(host.manager.start());

    VirtualHidDevice device(penDisplay());
    // The spy is attached before the device is plugged in, so no output report can come before it
    // listens.
    QSignalSpy outputs(&device, &VirtualHidDevice::outputReport);
    ASSERT_TRUE(device.plugIn(dir.path(), QStringLiteral("pen.sock")));
    ASSERT_TRUE(spinUntil([&] { return host.arrived.size() == 1; }));
    const uint32_t id = host.arrived[0];
    EXPECT_TRUE(isValidServiceId(id));

    HidDeviceProperties p;
    ASSERT_TRUE(host.manager.properties(id, p));
    EXPECT_EQ(p.product, QStringLiteral("Pen Display"));
    uint32_t size = 0;
    ASSERT_TRUE(host.manager.uint32Property(id, "MaxOutputReportSize", size));
    EXPECT_EQ(size, 64u);

    uint8_t buf[64] = {};
    EXPECT_EQ(host.manager.readStringDescriptor(id, 103, buf, 16), 8);
    EXPECT_EQ(buf[2], 0xAA);
    EXPECT_EQ(host.manager.readStringDescriptor(id, 103, buf, 4), 4); // cut to the asked length
    EXPECT_EQ(host.manager.readStringDescriptor(id, 100, buf, 64), kHidNoDescriptor);

    const uint8_t report[] = {0x02, 0xB0, 0x04, 0x00};
    EXPECT_EQ(host.manager.writeOutputReport(id, report, sizeof report), kHidOk);
    ASSERT_TRUE(spinUntil([&] { return outputs.size() == 1; }));
    EXPECT_EQ(outputs[0][0].toByteArray(), QByteArray("\x02\xB0\x04\x00", 4));

    device.sendInputReport(QByteArray("\x02\xA0\x10\x00", 4));
    ASSERT_TRUE(spinUntil([&] { return host.inputs.size() == 1; }));
    EXPECT_EQ(host.inputs[0].first, id);

    // Reports sent just before the unplug are delivered first, none after.
    device.sendInputReport(QByteArray("\x02\xA1\x10\x00", 4));
    device.unplug();
    ASSERT_TRUE(spinUntil([&] { return host.removed.size() == 1; }));
    EXPECT_EQ(host.removed[0], id);
    const size_t inputsAtRemoval = host.inputs.size();
    EXPECT_FALSE(host.manager.isAttached(id));
    EXPECT_EQ(host.manager.writeOutputReport(id, report, sizeof report), kHidNoDevice);
    // A condition that is never true turns spinUntil into a plain run of the event loop for the
    // given time.
    spinUntil([] { return false; }, 300); // the poll must not bring it back
    EXPECT_EQ(host.arrived.size(), 1u);
    EXPECT_EQ(host.inputs.size(), inputsAtRemoval);
}

// Product 0 in a match stands for any product, so a takes the pen display by vendor alone, b takes
// only the device with the other vendor id, and c names the pen display exactly.
TEST(VirtualHid, OnlyMatchedDevicesArriveAndTwoHostsBothGetEveryReport)
{
    QTemporaryDir dir;
    Host a(dir.path()), b(dir.path());
    a.manager.setMatching({{0x28BD, 0}});
    b.manager.setMatching({{0x1234, 0}});
    VirtualDeviceIdentity other = penDisplay();
    other.properties.vendorId = 0x1234;
    VirtualHidDevice ours(penDisplay()), theirs(other);
    ASSERT_TRUE(ours.plugIn(dir.path(), QStringLiteral("ours")));
    ASSERT_TRUE(theirs.plugIn(dir.path(), QStringLiteral("theirs")));
    Host c(dir.path());
    c.manager.setMatching({{0x28BD, 0x520C}});
    a.manager.start();
    b.manager.start();
    c.manager.start();
    ASSERT_TRUE(spinUntil([&] { return a.arrived.size() == 1 && b.arrived.size() == 1 && c.arrived.size() == 1; }));
    HidDeviceProperties p;
    ASSERT_TRUE(b.manager.properties(b.arrived[0], p));
    EXPECT_EQ(p.vendorId, 0x1234);
    // Waiting for the third connection first keeps the report from being sent while a or c is
    // still connecting.
    ASSERT_TRUE(spinUntil([&] { return ours.hostCount() == 3; })); // b is connected but not told
    ours.sendInputReport(QByteArray("\x02\xF0", 2));
    ASSERT_TRUE(spinUntil([&] { return a.inputs.size() == 1 && c.inputs.size() == 1; }));
    EXPECT_TRUE(b.inputs.empty() || b.inputs[0].first == b.arrived[0]);
}

TEST(VirtualHid, StaleAndSilentSocketsAreNoDevices)
{
    QTemporaryDir dir;
    // A listener that speaks nonsense, and a socket nobody listens on.
    QLocalServer liar;
    ASSERT_TRUE(liar.listen(dir.filePath(QStringLiteral("liar"))));
    QObject::connect(&liar, &QLocalServer::newConnection, [&] {
        QLocalSocket *s = liar.nextPendingConnection();
        // An input frame comes where the identity is expected, so this peer must not count as a
        // device.
        s->write(encodeFrame('I', QByteArray("\x02\x00", 2)));
    });
    {
        // A socket file left behind by a device that crashed: bound, never listening.
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("stale")));
        // Closing a bound Unix socket does not remove its file, so the directory keeps an entry
        // whose connections are refused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    Host host(dir.path());
    host.manager.start();
    VirtualHidDevice good(penDisplay());
    ASSERT_TRUE(good.plugIn(dir.path(), QStringLiteral("good")));
    ASSERT_TRUE(spinUntil([&] { return host.arrived.size() == 1; }));
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(host.arrived.size(), 1u);
    EXPECT_TRUE(host.removed.empty());
}

// Until listen is called, a connect to the bound socket is refused. The file is already in the
// directory by then, so the manager has to keep trying a known entry instead of relying on a new
// one appearing.
TEST(VirtualHid, SocketSeenBeforeItListensArrivesOnceItDoes)
{
    QTemporaryDir dir;
    Host host(dir.path());
    ASSERT_TRUE(host.manager.start());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("late")));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    spinUntil([] { return false; }, 600); // seen, refused, more than once
    EXPECT_TRUE(host.arrived.empty());

    ASSERT_EQ(::listen(fd, 4), 0);
    QLocalServer server;
    ASSERT_TRUE(server.listen(fd));
    std::vector<QLocalSocket *> hosts;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        QLocalSocket *s = server.nextPendingConnection();
        s->write(encodeFrame(kFrameIdentity, identityToJson(penDisplay())));
        hosts.push_back(s);
    });
    QElapsedTimer listening;
    listening.start();
    // The limit is generous because the time depends on how often the manager tries again; the
    // measured delay is printed, not checked.
    ASSERT_TRUE(spinUntil([&] { return host.arrived.size() == 1; }, 30000));
    std::fprintf(stderr, "arrived %lld ms after it listened\n", static_cast<long long>(listening.elapsed()));
}

// The socket name is the same in each cycle, so the manager must notice that an entry which went
// away has come back as a new device. Cycles count from 1 so that the number equals the expected
// arrivals and removals.
TEST(VirtualHid, EveryOneOfManyQuickPlugCyclesArrivesAndLeaves)
{
    QTemporaryDir dir;
    Host host(dir.path());
    ASSERT_TRUE(host.manager.start());
    for (size_t cycle = 1; cycle <= 200; ++cycle) {
        VirtualHidDevice device(penDisplay());
        ASSERT_TRUE(device.plugIn(dir.path(), QStringLiteral("pen.sock")));
        ASSERT_TRUE(spinUntil([&] { return host.arrived.size() == cycle; })) << "cycle " << cycle;
        device.unplug();
        ASSERT_TRUE(spinUntil([&] { return host.removed.size() == cycle; })) << "cycle " << cycle;
    }
    EXPECT_EQ(host.removed, host.arrived);
}

// A device may be gone before the host has learned of it, so the number of arrivals is open. What
// has to hold is that each id that arrived is also removed.
TEST(VirtualHid, ADeviceUnpluggedWhileItArrivesLeavesAsWell)
{
    // The device goes at every moment of its arrival: before the host
    // connects, before it reads the identity, right after.
    QTemporaryDir dir;
    Host host(dir.path());
    ASSERT_TRUE(host.manager.start());
    for (int cycle = 0; cycle < 200; ++cycle) {
        VirtualHidDevice device(penDisplay());
        ASSERT_TRUE(device.plugIn(dir.path(), QStringLiteral("pen.sock")));
        QElapsedTimer timer;
        timer.start();
        // The delay goes from 0 to 4750 microseconds in steps of 250, ten times each over the 200
        // cycles; cycle 27 waits 7 x 250 = 1750.
        const int waitUs = (cycle % 20) * 250;
        // Events are processed while waiting, since a plain sleep would keep the host from making
        // any progress on the arrival.
        while (timer.nsecsElapsed() < waitUs * 1000LL)
            QCoreApplication::processEvents();
        device.unplug();
    }
    ASSERT_TRUE(spinUntil([&] { return host.removed.size() == host.arrived.size(); }, 5000));
    spinUntil([] { return false; }, 500); // late callbacks would come now
    std::vector<uint32_t> arrived = host.arrived, removed = host.removed;
    std::sort(arrived.begin(), arrived.end());
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, arrived);
    for (uint32_t id : arrived)
        EXPECT_FALSE(host.manager.isAttached(id)) << id;
}

TEST(VirtualHid, InputReportLongerThanDeclaredIsCutToTheDeclaredSize)
{
    QTemporaryDir dir;
    Host host(dir.path());
    ASSERT_TRUE(host.manager.start());
    VirtualDeviceIdentity small = penDisplay();
    small.properties.maxInputReportSize = 12;
    VirtualHidDevice device(small);
    ASSERT_TRUE(device.plugIn(dir.path(), QStringLiteral("small")));
    ASSERT_TRUE(spinUntil([&] { return host.arrived.size() == 1 && device.hostCount() == 1; }));
    QByteArray huge(500 * 1024, '\x5A');
    huge[0] = 0x02;
    device.sendInputReport(huge);
    device.sendInputReport(QByteArray("\x02\x01\x02", 3)); // shorter ones stay whole
    ASSERT_TRUE(spinUntil([&] { return host.inputs.size() == 2; }, 10000));
    // Of 512000 bytes the first 12 are delivered; the whole three-byte report after them shows
    // that the cut does not disturb what follows.
    EXPECT_EQ(host.inputs[0].second, huge.left(12));
    EXPECT_EQ(host.inputs[1].second, QByteArray("\x02\x01\x02", 3));
}

TEST(VirtualHid, ReportSizesComeFromTheReportDescriptor)
{
    // Report 2: 63 input bytes and 31 output bytes, report 3: 7 input bytes.
    const uint8_t descriptor[] = {
        0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,       // vendor page, collection
        0x85, 0x02, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, // id 2, 8 bits x 63, input
        0x95, 0x1F, 0x91, 0x02,                         // 8 bits x 31, output
        0x85, 0x03, 0x95, 0x07, 0x81, 0x02,             // id 3, 8 bits x 7, input
        0xC0,
    };
    int in = 0, out = 0;
    // The sizes count the report id byte: 63 + 1 = 64 and 31 + 1 = 32. Report 3 has only 7 + 1 =
    // 8, so the largest input stays 64.
    maxReportSizes(descriptor, sizeof descriptor, in, out);
    EXPECT_EQ(in, 64);
    EXPECT_EQ(out, 32);
    // The twelfth byte is 0x95, the report count item without its value, so parsing ends before
    // any input item is reached.
    maxReportSizes(descriptor, 12, in, out); // cut inside an item
    EXPECT_EQ(in, 0);

    // A device that announces input items of 65535 x 32 bits each, again and
    // again: the size stays one a report buffer can have.
    std::vector<uint8_t> huge = {0x75, 0x20, 0x96, 0xFF, 0xFF};
    // Each of these adds 65535 x 32 = 2097120 bits, or 262140 bytes, and 400 of them about 104
    // million bytes, so the sum must be capped at kMaxReportSize.
    huge.insert(huge.end(), 400, 0x80); // input items without data
    maxReportSizes(huge.data(), huge.size(), in, out);
    EXPECT_EQ(in, kMaxReportSize);
    EXPECT_EQ(out, 0);
}

// The function must take the X and Y maxima only from inside a digitizer collection and answer
// none for a descriptor that is broken or cut short. In the signed case the two bytes FF FF mean
// -1, not 65535, so there is no usable range.
TEST(HidManager, ThePenRangeComesFromTheDigitizerCollectionOfTheReportDescriptor)
{
    using Bytes = std::vector<uint8_t>;
    const Bytes pen = quill::test::penReportDescriptor();
    // Its second byte gives the number of data bytes, so the parser has to step over five bytes in
    // all to find the next item.
    const Bytes longItem = {0xFE, 0x02, 0x10, 0xAA, 0xBB}; // a long item of two data bytes
    Bytes afterLongItem = longItem;
    afterLongItem.insert(afterLongItem.end(), pen.begin(), pen.end());
    Bytes longItemPastTheEnd = pen;
    longItemPastTheEnd.insert(longItemPastTheEnd.end(), {0xFE, 0x09, 0x10, 0x01});
    struct Case {
        const char *name;
        Bytes descriptor;
        int64_t x, y; // 0: none
    } cases[] = {
        {"the sample pen", pen, 32767, 18000},
        {"after a long item", afterLongItem, 32767, 18000},
        {"4-byte usages and maxima",
         {0x05, 0x0D, 0x09, 0x01, 0xA1, 0x01,                                 // digitizer
          0x0B, 0x30, 0x00, 0x01, 0x00, 0x27, 0xA0, 0x86, 0x01, 0x00,         // X, 0..100000
          0x75, 0x20, 0x95, 0x01, 0x81, 0x02,
          0x0B, 0x31, 0x00, 0x01, 0x00, 0x27, 0x50, 0xC3, 0x00, 0x00, 0x81, 0x02, // Y, 0..50000
          0xC0},
         100000, 50000},
        {"X and Y of a mouse",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x7F,
          0x75, 0x10, 0x95, 0x02, 0x81, 0x02, 0xC0},
         0, 0},
        {"vendor reports only", {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x75, 0x08, 0x95, 0x0B, 0x81, 0x02, 0xC0}, 0, 0},
        {"a signed range ending below zero",
         {0x05, 0x0D, 0x09, 0x02, 0xA1, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x16, 0x00, 0x80, 0x26, 0xFF, 0xFF,
          0x75, 0x10, 0x95, 0x02, 0x81, 0x02, 0xC0},
         0, 0},
        {"cut inside an item", Bytes(pen.begin(), pen.begin() + 40), 0, 0},
        {"cut before its collections close", Bytes(pen.begin(), pen.end() - 11), 0, 0},
        {"a long item running past the end", longItemPastTheEnd, 0, 0},
        {"more collections closed than opened", {0xC0, 0xC0, 0x05, 0x0D, 0x09, 0x02, 0xA1, 0x01, 0xC0}, 0, 0},
        {"noise", {0xFF, 0x13, 0x37, 0xA1, 0x9C, 0x00, 0xFE}, 0, 0},
        {"empty", {}, 0, 0},
    };
    for (const Case &c : cases) {
        // Starting at -1 shows that a refusal writes 0 to both and does not leave them untouched.
        int64_t x = -1, y = -1;
        EXPECT_EQ(penLogicalMaximum(c.descriptor.data(), c.descriptor.size(), x, y), c.x != 0) << c.name;
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
    }

    // The sample pen's reports are the sizes the driver expects of the tablet.
    int in = 0, out = 0;
    maxReportSizes(pen.data(), pen.size(), in, out);
    EXPECT_EQ(in, 12);
    EXPECT_EQ(out, 32);
}

// Hex digits are read in pairs, with spaces, colons or nothing between the pairs; a single digit
// or a letter beyond f fails. toHex writes upper case with spaces, whatever the separators were on
// the way in.
TEST(HidManager, HexAndServiceIds)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(parseHexBytes(QStringLiteral("02 b0 04"), bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0xB0, 4}));
    EXPECT_TRUE(parseHexBytes(QStringLiteral("02b004"), bytes));
    EXPECT_EQ(bytes.size(), 3u);
    EXPECT_FALSE(parseHexBytes(QStringLiteral("2 b0"), bytes));
    EXPECT_FALSE(parseHexBytes(QStringLiteral("0g"), bytes));
    ASSERT_TRUE(parseHexBytes(QStringLiteral("02:B0:04"), bytes));
    EXPECT_EQ(toHex(bytes.data(), bytes.size()), QStringLiteral("02 B0 04"));

    ServiceIdPool pool;
    const uint32_t a = pool.take(), b = pool.take();
    EXPECT_NE(a, b);
    EXPECT_TRUE(isValidServiceId(a));
    // Once released, a may be handed out again, but b is still taken and must not be.
    pool.release(a);
    EXPECT_NE(pool.take(), b);
}

TEST(VirtualHid, TheFirstScanIsDoneOnceTheDevicesThereHaveArrivedOrFailed)
{
    QTemporaryDir dir;
    VirtualHidDevice good(penDisplay());
    ASSERT_TRUE(good.plugIn(dir.path(), QStringLiteral("good")));
    {
        // A socket nobody listens on does not hold the scan up.
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("stale")));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    Host host(dir.path());
    EXPECT_FALSE(host.manager.firstScanDone());
    host.manager.start();
    ASSERT_TRUE(spinUntil([&] { return host.manager.firstScanDone(); }));
    // Checked without another turn of the event loop: a finished first scan means that the arrival
    // callback has already run.
    EXPECT_EQ(host.arrived.size(), 1u);

    // With no socket there is no connection whose outcome could end the scan, so an empty
    // directory has to count as done by itself.
    QTemporaryDir empty;
    Host none(empty.path());
    none.manager.start();
    EXPECT_TRUE(spinUntil([&] { return none.manager.firstScanDone(); }));
}

TEST(VirtualHid, ADeviceThatFloodsLetsOtherWorkRunBetweenItsReportsAndLosesNone)
{
    QTemporaryDir dir;
    Host host(dir.path());
    ASSERT_TRUE(host.manager.start());
    VirtualHidDevice device(penDisplay());
    ASSERT_TRUE(device.plugIn(dir.path(), QStringLiteral("flood")));
    ASSERT_TRUE(spinUntil([&] { return host.arrived.size() == 1 && device.hostCount() == 1; }));

    // Work that comes while the first report is handed on (a command of the
    // agent, say) runs before the flood's other reports have all been.
    constexpr int kReports = 3000;
    int handedBeforeWork = -1;
    const uint32_t id = host.arrived[0];
    host.manager.setInputReportCallback(id, [&](uint32_t sid, const uint8_t *r, size_t n) {
        host.inputs.push_back({sid, QByteArray(reinterpret_cast<const char *>(r), int(n))});
        // Only the first report posts the work. The queued connection makes it run from the event
        // loop, and the number of reports handed on by then tells how long the flood kept the
        // loop.
        if (host.inputs.size() == 1)
            QMetaObject::invokeMethod(QCoreApplication::instance(),
                                      [&] { handedBeforeWork = int(host.inputs.size()); }, Qt::QueuedConnection);
    });
    // Numbering the payloads lets the check below find a lost, doubled or reordered report; the
    // longest has 2 + 4 = 6 bytes, below the declared 64, so none is cut.
    for (int n = 0; n < kReports; ++n)
        device.sendInputReport(QByteArray("\x02\xF0", 2) + QByteArray::number(n));
    ASSERT_TRUE(spinUntil([&] { return host.inputs.size() == size_t(kReports); }, 10000));
    EXPECT_GE(handedBeforeWork, 1);
    EXPECT_LE(handedBeforeWork, kReportsPerTurn) << "the flood held the event loop";
    for (int n = 0; n < kReports; ++n)
        ASSERT_EQ(host.inputs[size_t(n)].second, QByteArray("\x02\xF0", 2) + QByteArray::number(n)) << n;
}
