/*
 * Runs the simulator program as a child process and a VirtualHidManager in the test itself, joined
 * by one temporary directory, and checks what each receives from the other. The host's callbacks
 * only record what arrives, and spinUntil turns the event loop until enough has been recorded. The
 * host starts before the simulator, and the simulator's script waits for an output report before
 * it plays its input reports. A second test covers the device list and an unknown product.
 */
#include "platform/VirtualHidManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quill::platform;

namespace {

// The condition is asked once more after the loop, so one met during the last pass counts even if
// the time has run out.
bool spinUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

TEST(Simulator, PlaysItsIdentityAndScriptAndPrintsWhatItReceives)
{
    QTemporaryDir dir;
    VirtualHidManager host(dir.path());
    std::vector<uint32_t> arrived, removed;
    std::vector<QByteArray> inputs;
    host.setArrivalCallback([&](uint32_t id) {
        arrived.push_back(id);
        // Registered on arrival, so it is in place before the test writes the report that sets the
        // script going. The bytes are copied, as only the copy is compared later.
        host.setInputReportCallback(id, [&](uint32_t, const uint8_t *r, size_t n) {
            inputs.emplace_back(reinterpret_cast<const char *>(r), int(n));
        });
    });
    host.setRemovalCallback([&](uint32_t id) { removed.push_back(id); });
    ASSERT_TRUE(host.start());

    QProcess sim;
    // Nine steps send something but ten reports come: "dial 1 -2" gives two equal ones.
    sim.start(QStringLiteral(QUILLMERE_SIMULATOR),
              {QStringLiteral("--product"), QStringLiteral("0x520C"), QStringLiteral("--dir"), dir.path(),
               QStringLiteral("--string"), QStringLiteral("100=0e03"), QStringLiteral("--exit"),
               // Reports go out only once the host switched the device on.
               QStringLiteral("wait-output 02 B0 04"), QStringLiteral("hover 0x12345 200"),
               QStringLiteral("touch 100 200 500 5 -3"), QStringLiteral("leave"), QStringLiteral("keys 1 9"),
               QStringLiteral("dial 1 -2"), QStringLiteral("status 5 9 1 1"),
               QStringLiteral("connect 1 0x20 5c1028bd5202"), QStringLiteral("battery 80 1"),
               QStringLiteral("raw 02 F0"), QStringLiteral("wait-output 02 B4"), QStringLiteral("sleep 50")});
    ASSERT_TRUE(spinUntil([&] { return arrived.size() == 1; })) << sim.readAllStandardError().toStdString();
    const uint32_t id = arrived[0];

    HidDeviceProperties p;
    ASSERT_TRUE(host.properties(id, p));
    EXPECT_EQ(p.productId, 0x520C);
    EXPECT_EQ(p.interfaceNumber, 0);
    uint8_t d[64] = {};
    ASSERT_EQ(host.readStringDescriptor(id, 110, d, 56), 56);
    EXPECT_EQ(d[3], 0x32); // the small pen display's class
    // The override 0e03 is two bytes long, so 2 comes back although 64 were asked for.
    ASSERT_EQ(host.readStringDescriptor(id, 100, d, 64), 2); // replaced on the command line
    EXPECT_EQ(host.readStringDescriptor(id, 103, d, 16), 8);

    uint8_t start[64] = {0x02, 0xB0, 0x04};
    ASSERT_EQ(host.writeOutputReport(id, start, sizeof start), kHidOk);
    ASSERT_TRUE(spinUntil([&] { return inputs.size() == 10; })) << inputs.size();
    // Meets the script's second wait-output, after which it sleeps briefly and exits. Written only
    // once all ten inputs are in.
    uint8_t query[8] = {0x02, 0xB4, 0x10};
    ASSERT_EQ(host.writeOutputReport(id, query, sizeof query), kHidOk);

    // Numbers go low byte first: 500 is 0x01F4, sent as F4 01, and -3 is FD. The hover's 0x12345
    // is split, 45 23 near the front and its top 01 at byte 10.
    const QByteArray expected[] = {
        hex("02 A0 45 23 C8 00 00 00 00 00 01 00"),
        hex("02 A1 64 00 C8 00 F4 01 05 FD 00 00"),
        hex("02 C0"),
        hex("02 F0 01 01"),
        hex("02 F0 00 00 00 00 00 08"),
        hex("02 F0 00 00 00 00 00 08"),
        hex("02 B5 00 05 09 01 01"),
        hex("02 F8 02 01 20 00 00 00 00 00 5C 10 28 BD 52 02"),
        hex("02 F2 01 50 01"),
        hex("02 F0"),
    };
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(inputs[i].startsWith(expected[i])) << inputs[i].toHex(' ').toStdString();
        EXPECT_EQ(inputs[i].size(), i == 9 ? 2 : 64); // zero-filled to the device's report size, raw as given
    }
    // The loop compares only beginnings; here the whole rest of a report is checked, 64 - 2 = 62
    // zeros.
    EXPECT_TRUE(inputs[2].mid(2).count('\0') == 62);

    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 0);
    // The process can be gone before the host has noticed, so the removal is waited for
    // separately.
    ASSERT_TRUE(spinUntil([&] { return removed.size() == 1; }));
    const QList<QByteArray> lines = sim.readAllStandardOutput().split('\n');
    ASSERT_GE(lines.size(), 2);
    // The whole report is printed, padding included: 3 + 61 = 64 bytes, while the 8-byte query
    // gives 8.
    EXPECT_EQ(lines[0], QByteArray("02 B0 04") + QByteArray(" 00").repeated(61));
    EXPECT_EQ(lines[1], QByteArray("02 B4 10 00 00 00 00 00"));
}

TEST(Simulator, EverySampleDeviceIsOneOfTheFamily)
{
    QProcess list;
    list.start(QStringLiteral(QUILLMERE_SIMULATOR), {QStringLiteral("--list")});
    ASSERT_TRUE(list.waitForFinished(5000));
    // Counts line ends, so a device added to or dropped from the list changes this number.
    EXPECT_EQ(list.readAllStandardOutput().count('\n'), 11);

    QProcess bad;
    bad.start(QStringLiteral(QUILLMERE_SIMULATOR), {QStringLiteral("--product"), QStringLiteral("0x1234"),
                                                     QStringLiteral("--dir"), QStringLiteral("/tmp")});
    ASSERT_TRUE(bad.waitForFinished(5000));
    EXPECT_NE(bad.exitCode(), 0);
}
