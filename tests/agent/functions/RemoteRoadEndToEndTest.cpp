// The road of one remote key press: a simulated remote played to the real
// driver, the agent's packet entry, ring and worker, the executor and the
// key player, with a settings folder whose config.xml gives the remote its
// assignments. What reaches the desktop is read from the event log, what
// reaches the remote from its output reports.

#include "RemoteRoadFixture.h"

#include "agent/functions/CAction.h"

#include "agent/store/GlobalData.h"
#include "platform/VirtualHidDevice.h"
#include "support/Bounds.h"
#include "support/CapturedLog.h"
#include "support/SampleDevices.h"
#include "support/UsersLogging.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>

using namespace quill;
using namespace quill::devicelink;
using quill::test::hex;
using quill::test::spinUntil;

namespace {

// The factory remote of Template.xml under the remote's device key, with
// key 1 of set A copying, set C enabled, and the dial's first mode scrolling.
bool writeConfig(const QString &path)
{
    QDomDocument config;
    QDomDocument templ;
    QFile base(test::sourcePath(QStringLiteral("tests/agent/devicelink/data/config.xml")));
    QFile templFile(test::sourcePath(QStringLiteral("resources/Template.xml")));
    if (!base.open(QIODevice::ReadOnly) || !templFile.open(QIODevice::ReadOnly) || !config.setContent(&base) ||
        !templ.setContent(&templFile))
        return false;
    QDomElement remote = templ.documentElement().firstChildElement(QStringLiteral("RemoteTemplate"))
                             .firstChildElement(QStringLiteral("Remote"));
    if (remote.isNull())
        return false;
    QDomElement sets = remote.firstChildElement(QStringLiteral("CommonConfig")).firstChildElement(QStringLiteral("K"));
    for (QDomElement set = sets.firstChildElement(); !set.isNull(); set = set.nextSiblingElement()) {
        const int id = set.attribute(QStringLiteral("id")).toInt();
        if (id == 2)
            set.setAttribute(QStringLiteral("enable"), 1);
        if (id != 0)
            continue;
        QDomElement key = set.firstChildElement(QStringLiteral("Key"));
        key.setAttribute(QStringLiteral("id"), 2);
        key.setAttribute(QStringLiteral("Actid"), 2);
        key.appendChild(templ.createTextNode(QStringLiteral("2|Copy|command+c|16777250:55+67:8")));
    }
    QDomElement device = config.createElement(QStringLiteral("M5c1028bd5202"));
    device.appendChild(config.importNode(remote, true));
    config.documentElement().firstChildElement(QStringLiteral("Devices")).appendChild(device);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(config.toByteArray(2)) > 0;
}

class RemoteRoad : public test::RemoteRoadTest
{
protected:
    bool writeSettings(const QString &folder) override
    {
        return writeConfig(folder + QStringLiteral("/config.xml")) &&
               QFile::copy(test::sourcePath(QStringLiteral("resources/Template.xml")), folder + QStringLiteral("/Template.xml"));
    }
};

} // namespace

TEST_F(RemoteRoad, AKeyTheSetKeyAndTheDialOfTheRemote)
{
    startWithTabletAndRemote();
    ASSERT_TRUE(spinUntil([&] { return remoteIsHeard(); }, 15000));
    ASSERT_TRUE(spinUntil([&] { return remoteSlot() >= 0; }, 15000));

    // Key 1 copies.
    report(0x01, 0, 0);
    report(0, 0, 0);
    ASSERT_TRUE(spinUntil([&] { return keyLog().size() >= 4; }, 10000));
    EXPECT_EQ(keyLog(), QStringList({"55v", "8v", "8^", "55^"}));

    // The set key goes to set C and writes its ring colour, name and labels.
    int from = remoteReceived.size();
    report(0, 0x01, 0);
    report(0, 0, 0);
    ASSERT_TRUE(spinUntil([&] { return screen(from).size() >= 10; }, 10000));
    QStringList sent = screen(from);
    EXPECT_EQ(sent.mid(0, 3), QStringList({"colour 255 190 255", "text 6 1 'Set C'", "text 0 1 'Zoom In'"}));
    EXPECT_EQ(sent.size(), 10);
    for (int k = 1; k <= 8; ++k)
        EXPECT_TRUE(sent.value(1 + k).startsWith(QStringLiteral("text 0 %1 ").arg(k))) << sent.value(1 + k).toStdString();
    // The next press returns to set A.
    from = remoteReceived.size();
    report(0, 0x01, 0);
    report(0, 0, 0);
    ASSERT_TRUE(spinUntil([&] { return screen(from).size() >= 10; }, 10000));
    EXPECT_EQ(screen(from).mid(1, 2), QStringList({"text 6 1 'Set A'", "text 0 1 'Copy'"}));

    // A dial step in the scroll mode: one scroll event.
    report(0, 0, 0x01);
    ASSERT_TRUE(spinUntil([&] { return logOf("scroll").size() == 1; }, 10000));

    // The dial key: the next mode's colour, speed and name.
    from = remoteReceived.size();
    report(0, 0x02, 0);
    report(0, 0, 0);
    ASSERT_TRUE(spinUntil([&] { return screen(from).size() >= 3; }, 10000));
    EXPECT_EQ(screen(from), QStringList({"colour 255 0 160", "speed 3", "text 6 1 'Zoom'"}));
    EXPECT_EQ(logOf("scroll").size(), 1u);
}

TEST_F(RemoteRoad, AFloodOfSetKeyPressesNeitherHoldsTheWindowNorLeavesAKeyHeld)
{
    // The agent and the driver log as a user's do.
    const test::UsersLogging usersLogging;
    driverLogsAsAUsers = true;
    startWithTabletAndRemote();
    ASSERT_TRUE(spinUntil([&] { return remoteIsHeard(); }, 15000));
    ASSERT_TRUE(spinUntil([&] { return remoteSlot() >= 0; }, 15000));

    // 3,000 presses of the set key, each with its release, with key 1 held
    // down in the middle of them; each press costs the worker ten device
    // commands and their pauses. The window's loop turns all along: how long
    // its longest turn took is printed (what the window waits for the worker
    // is measured by bench_worker_hold).
    const int from = remoteReceived.size();
    QElapsedTimer main;
    qint64 longestTurn = 0;
    QTimer ticker;
    qint64 last = 0;
    main.start();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestTurn = std::max(longestTurn, main.elapsed() - last);
        last = main.elapsed();
    });
    ticker.start(1);
    for (int n = 0; n < 3000; ++n) {
        const uint8_t key1 = n >= 1500 && n < 1600 ? 0x01 : 0;
        if (n == 1600)
            report(0, 0, 0); // key 1 comes up on its own
        report(key1, 0x01, 0);
        report(key1, 0, 0);
        if (n % 100 == 0) {
            // What counts is how long the agent holds the loop, not the
            // time this loop took to send.
            last = main.elapsed();
            QCoreApplication::processEvents();
        }
    }
    last = main.elapsed();
    // A dial step after the last press: once it has scrolled, the agent has
    // played every report before it.
    report(0, 0, 0x01);
    ASSERT_TRUE(spinUntil([&] { return !logOf("scroll").empty(); }, 120000))
        << "the agent did not come to the report after the flood";
    ticker.stop();
    std::fprintf(stderr, "longest turn of the window's loop: %lld ms; the flood played in %lld ms\n",
                 static_cast<long long>(longestTurn), static_cast<long long>(main.elapsed()));

    // Every key that went down came up again.
    const QStringList keys = keyLog();
    EXPECT_EQ(keys.filter(QLatin1String("v")).size(), keys.filter(QLatin1String("^")).size()) << keys.join(' ').toStdString();
    // The screen was written for far fewer presses than there were.
    EXPECT_LT(screen(from).size(), 3000 * 10 / 4);
    EXPECT_GT(screen(from).size(), 0);
}

namespace {

// A device played on a thread of its own: the test is the agent's main
// thread, which must not also be the one that sends a flood's reports.
class DeviceOnThread
{
public:
    explicit DeviceOnThread(const platform::VirtualDeviceIdentity &identity)
    {
        m_thread.start();
        m_device = new platform::VirtualHidDevice(identity);
        m_device->moveToThread(&m_thread);
    }
    ~DeviceOnThread()
    {
        run([this] {
            m_device->unplug();
            delete m_device;
        });
        m_thread.quit();
        m_thread.wait();
    }
    // Runs `work` on the device's thread and waits for it.
    void run(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(m_device, work, Qt::BlockingQueuedConnection);
    }
    platform::VirtualHidDevice *device() const { return m_device; }

private:
    QThread m_thread;
    platform::VirtualHidDevice *m_device;
};

QByteArray remoteReport(uint8_t keys, const QByteArray &address)
{
    QByteArray r = hex("02 F0") + QByteArray(30, '\0');
    r[2] = char(keys);
    r.replace(12, 6, address);
    return r;
}

} // namespace

TEST_F(RemoteRoad, AFloodOfChangingReportsEndsCleanAndARemotePluggedMeanwhileIsServed)
{
    // 20,000 reports a second for 20 s from one remote whose key 1
    // (Command+C) is held throughout while key 2 (Zoom Out) goes down and up
    // with every other report, so that no report repeats the one before and
    // the driver passes every one on to its pace; a second remote is plugged
    // halfway, and the flood goes on until it is served. With the address
    // sanitizer the agent takes reports several times slower than that pace,
    // and what a flood leaves waiting for it on the bus grows with the
    // flood's length: there it lasts 4 s, at the same rates. The agent and
    // the driver log as a user's do: how fast they keep up is what is seen.
    constexpr int kReportsPerMs = 20;
    const qint64 floodMs = test::addressSanitized() ? 4000 : 20000;
    // A flood that never lets the second remote be served ends at last.
    const qint64 longestFloodMs = floodMs + test::scaledMs(120000);
    const test::UsersLogging usersLogging;
    const QByteArray floodAddress = hex("5c 10 28 bd 52 02");
    DeviceOnThread flooder(test::sampleDevice("5202"));
    std::atomic<bool> switchedOn{false};
    QObject::connect(flooder.device(), &platform::VirtualHidDevice::outputReport, flooder.device(),
                     [&](const QByteArray &r) {
                         if (r.startsWith(hex("02 B0 04")))
                             switchedOn = true;
                     });
    bool plugged = false;
    flooder.run([&] { plugged = flooder.device()->plugIn(hidDir.path(), QStringLiteral("flooder")); });
    ASSERT_TRUE(plugged);
    devicelink::MacDriverHandleClass().InitKeyEvent();
    driverLogsAsAUsers = true;
    startDriver();
    ASSERT_TRUE(spinUntil([&] { return switchedOn.load() && remoteSlot() >= 0; }, 15000));
    QCoreApplication::processEvents();
    const test::MemoryWatch memory;
    const test::CapturedLog drops(QStringLiteral("packet ring:"));

    // The flood runs on the device's thread, caught up every millisecond.
    QElapsedTimer clock;
    std::atomic<qint64> sent{0};
    std::atomic<qint64> lastReportMs{-1};
    std::atomic<bool> secondServed{false};
    QTimer *pump = nullptr;
    clock.start();
    flooder.run([&] {
        pump = new QTimer;
        pump->setTimerType(Qt::PreciseTimer);
        pump->setInterval(1);
        const QByteArray held = remoteReport(0x01, floodAddress);
        const QByteArray both = remoteReport(0x03, floodAddress);
        QObject::connect(pump, &QTimer::timeout, [&, held, both] {
            const qint64 now = clock.elapsed();
            if ((now >= floodMs && secondServed.load()) || now >= longestFloodMs) {
                flooder.device()->sendInputReport(remoteReport(0, floodAddress));
                lastReportMs = clock.elapsed();
                pump->stop();
                return;
            }
            for (qint64 due = now * kReportsPerMs; sent < due; ++sent)
                flooder.device()->sendInputReport(sent % 2 ? both : held);
        });
        pump->start();
    });

    // Halfway, a second remote is plugged.
    ASSERT_TRUE(spinUntil([&] { return clock.elapsed() >= floodMs / 2; }, int(floodMs)));
    platform::VirtualDeviceIdentity second = test::sampleDevice("5202");
    second.strings[103] = {0x08, 0x03, 0x5c, 0x10, 0x28, 0xbd, 0x52, 0xab};
    platform::VirtualHidDevice secondRemote(second);
    bool secondSwitchedOn = false;
    QObject::connect(&secondRemote, &platform::VirtualHidDevice::outputReport, [&](const QByteArray &r) {
        if (r.startsWith(hex("02 B0 04")))
            secondSwitchedOn = true;
    });
    const qint64 pluggedMs = clock.elapsed();
    ASSERT_TRUE(secondRemote.plugIn(hidDir.path(), QStringLiteral("second")));
    auto isServed = [&] {
        if (!secondSwitchedOn)
            return false;
        for (CTablet *t : CGlobalData::TabletArray)
            if (t && QByteArray(t->m_DeviceAttributes.mac) == "M5c1028bd52ab" && t->m_pDevicesXMLData &&
                !t->m_pDevicesXMLData->RemoteDataList.isEmpty())
                return true;
        return false;
    };
    // Served while the flood goes on: it lasts until then.
    const bool served = spinUntil([&] { return isServed() || lastReportMs.load() >= 0; }, int(longestFloodMs))
                        && lastReportMs.load() < 0;
    secondServed = true;
    const qint64 servedMs = clock.elapsed();
    ASSERT_TRUE(spinUntil([&] { return lastReportMs.load() >= 0; }, int(longestFloodMs)));
    flooder.run([&] { delete pump; });
    const qint64 lastReport = lastReportMs.load();
    EXPECT_TRUE(served) << "the second remote was not served during the flood";
    // What the agent holds, before the test reads the event log.
    test::expectGrowthBelow(memory, qint64(16) << 20, "the agent's memory during the flood");

    // A dial step after the last report: once it has scrolled, the agent has
    // played every report before it, and every key that went down is up.
    flooder.run([&] {
        QByteArray step = remoteReport(0, floodAddress);
        step[7] = 0x01;
        flooder.device()->sendInputReport(step);
    });
    ASSERT_TRUE(spinUntil([&] { return !logOf("scroll").empty(); }, 120000))
        << "the agent did not come to the report after the flood";
    const qint64 caughtUpMs = clock.elapsed();
    EXPECT_TRUE(heldKeys().isEmpty()) << heldKeys().join(' ').toStdString();
    std::fprintf(stderr,
                 "flood: %lld reports in %lld ms; the second remote, plugged at %lld ms, %s at %lld ms; "
                 "the agent played the last report within %lld ms of it\n",
                 static_cast<long long>(sent.load()), static_cast<long long>(lastReport),
                 static_cast<long long>(pluggedMs), served ? "served" : "not served", static_cast<long long>(servedMs),
                 static_cast<long long>(caughtUpMs - lastReport));

    // What the ring dropped, if anything, is told once for the flood.
    spinUntil([] { return false; }, 1500);
    EXPECT_LE(drops.lines().size(), 2) << drops.lines().join('\n').toStdString();
}
