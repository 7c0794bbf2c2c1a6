// The real driver program, a simulated pen tablet on a virtual-device socket,
// a mapping command over the session bus, and the events read back from the
// event log: what an application would be given.

#include "common/TabletConfig.h"
#include "platform/AppleEvents.h"
#include "platform/DBusAppleEvents.h"
#include "platform/XTestPoster.h"
#include "support/EventLogFile.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/Spin.h"
#include "support/TempEnvironment.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>


using namespace quill;

namespace {

struct Program
{
    QProcess process;
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(1000);
        }
    }
};

// A bus and a home of the test's own, a folder for the virtual devices, an
// event log, and the driver's environment with no uinput node to open.
struct WithoutUinput
{
    test::PrivateBus bus;
    test::TempEnvironment env;
    QString hidDir = env.path() + QStringLiteral("/hid");
    QString logPath = env.path() + QStringLiteral("/events.jsonl");
    QProcessEnvironment environment = test::driverEnvironment(hidDir, logPath);

    WithoutUinput()
    {
        QDir().mkpath(hidDir);
        environment.insert(QStringLiteral("QUILLMERE_UINPUT"), env.path() + QStringLiteral("/no-uinput"));
    }
};

// Tells the driver to map the whole sample tablet onto the one 1920x1080
// display; false when the command was not delivered.
bool mapWholeTablet()
{
    tagTabletConfig config;
    config.ProductId = 0x5201;
    config.SW = 1920;
    config.SH = 1080;
    config.fKX = config.fKY = config.fXLC = config.fYLC = 1.f;
    platform::AppleEvent event{QStringLiteral("tBcl"), QStringLiteral("tbCt"),
                               {{QStringLiteral("tbCm"), platform::codeData(0x74624620)},
                                {QStringLiteral("tbCD"), encodeTabletConfig(config)}}};
    platform::DBusAppleEventClient client;
    return client.send(QStringLiteral("QuillmereDriver"), event).delivered;
}

} // namespace

TEST(PenEndToEnd, SimulatedStrokeBecomesProximityMovesAndProximityOut)
{
    test::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    test::TempEnvironment env;
    const QString hidDir = env.path() + QStringLiteral("/hid");
    ASSERT_TRUE(QDir().mkpath(hidDir));
    const QString logPath = env.path() + QStringLiteral("/events.jsonl");

    const QProcessEnvironment pe = test::driverEnvironment(hidDir, logPath);
    Program driver;
    ASSERT_TRUE(test::startDriver(driver.process, pe, QStringLiteral(QUILLMERE_DRIVER)));

    Program sim;
    sim.process.setProcessEnvironment(pe);
    sim.process.start(QStringLiteral(QUILLMERE_SIMULATOR),
                      {QStringLiteral("--product"), QStringLiteral("0x5201"), QStringLiteral("--dir"), hidDir,
                       QStringLiteral("--script"), QStringLiteral("-")});
    ASSERT_TRUE(sim.process.waitForStarted(5000));

    // The driver takes the device and switches it on.
    QByteArray simOut;
    ASSERT_TRUE(test::spinUntil([&] {
        simOut += sim.process.readAllStandardOutput();
        return simOut.toLower().replace(" ", "").contains("02b004");
    }, 10000)) << simOut.constData();

    ASSERT_TRUE(mapWholeTablet());

    // The sample tablet is 32767 x 18000 device units.
    sim.process.write("hover 0 0\n"
                      "hover 16384 9000 100 10\n"
                      "touch 16384 9000 4096 100 10\n"
                      "move 32767 18000 8191 100 10\n"
                      "lift 8192 4500\n"
                      "leave\n");
    ASSERT_TRUE(test::spinUntil([&] {
        const auto log = test::readEventLog(logPath);
        return !log.empty() && log.back()["kind"].toString() == "proximity"
            && log.back()["enter"].toInt() == 0;
    }, 10000)) << "no proximity out in the event log";

    const std::vector<QJsonObject> log = test::readEventLog(logPath);
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[0]["kind"].toString(), "proximity");
    EXPECT_EQ(log[0]["type"].toInt(), 24);
    EXPECT_EQ(log[0]["enter"].toInt(), 1);
    EXPECT_EQ(log[0]["pointerType"].toInt(), 1);
    EXPECT_EQ(log[0]["capabilityMask"].toInt(), 0x17C7);

    bool origin = false, corner = false, touched = false;
    for (const QJsonObject &e : log) {
        if (e["kind"].toString() != "mouse")
            continue;
        const double x = e["x"].toDouble(), y = e["y"].toDouble();
        origin |= x == 0 && y == 0;
        if (x == 1920 && y == 1080) {
            // The tip is down: the pen drags the left button there.
            corner = true;
            EXPECT_EQ(e["type"].toInt(), 6);
            EXPECT_DOUBLE_EQ(e["tiltX"].toDouble(), 1.0); // tilt byte 100 held at 60 of 60 degrees
            EXPECT_GT(e["pressure"].toDouble(), 0.99);
        }
        if (std::abs(x - 960) < 0.1 && std::abs(y - 540) < 0.1 && e["pressure"].toDouble() > 0) {
            touched = true;
            EXPECT_NEAR(e["pressure"].toDouble(), 0.5, 0.01); // the straight default curve
            EXPECT_DOUBLE_EQ(e["tiltX"].toDouble(), 1.0);     // 60 of 60 degrees
        }
    }
    EXPECT_TRUE(origin);
    EXPECT_TRUE(corner);
    EXPECT_TRUE(touched);
    // The touch pressed the left button and the lift released it.
    std::vector<int> buttons;
    for (const QJsonObject &e : log)
        if (e["kind"].toString() == "mouse" && (e["type"].toInt() == 1 || e["type"].toInt() == 2))
            buttons.push_back(e["type"].toInt());
    EXPECT_EQ(buttons, (std::vector<int>{1, 2}));

    sim.process.write("quit\n");
}

// Where no uinput device can be made (as on the machines that run the tests),
// the driver says so once, however many devices arrive, and posts what it
// posted before the virtual pen existed: the event log of a stroke, with the
// eraser end and a tool change, is the one kept beside this test byte for
// byte.
TEST(PenEndToEnd, WithoutUinputOneLogLineAndTheEventLogOfBefore)
{
    WithoutUinput scene;
    ASSERT_TRUE(scene.bus.isRunning());
    const QString &hidDir = scene.hidDir, &logPath = scene.logPath;
    const QProcessEnvironment &pe = scene.environment;

    Program driver;
    driver.process.setProcessEnvironment(pe);
    driver.process.start(QStringLiteral(QUILLMERE_DRIVER), QStringList());
    ASSERT_TRUE(driver.process.waitForStarted(5000));
    QByteArray driverLog;

    Program sims[2];
    for (Program &sim : sims) {
        sim.process.setProcessEnvironment(pe);
        sim.process.start(QStringLiteral(QUILLMERE_SIMULATOR),
                          {QStringLiteral("--product"), QStringLiteral("0x5201"), QStringLiteral("--dir"), hidDir,
                           QStringLiteral("--script"), QStringLiteral("-")});
        ASSERT_TRUE(sim.process.waitForStarted(5000));
        QByteArray simOut;
        ASSERT_TRUE(test::spinUntil([&] {
            simOut += sim.process.readAllStandardOutput();
            driverLog += driver.process.readAllStandardError();
            return simOut.toLower().replace(" ", "").contains("02b004");
        }, 10000)) << simOut.constData();
    }

    QFile script(QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/driver/data/stroke.txt"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    sims[0].process.write(script.readAll());
    QFile expected(QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/driver/data/stroke-events.jsonl"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const QByteArray before = expected.readAll();
    QByteArray now;
    test::spinUntil([&] {
        QFile log(logPath);
        if (log.open(QIODevice::ReadOnly))
            now = log.readAll();
        driverLog += driver.process.readAllStandardError();
        return now.size() >= before.size();
    }, 10000);
    EXPECT_EQ(now.toStdString(), before.toStdString());
    EXPECT_EQ(driverLog.count("no virtual pen"), 1) << driverLog.constData();

    for (Program &sim : sims)
        sim.process.write("quit\n");
}

// Under XTest (no uinput), the pen's leave report carries no position: the
// pointer stays where the pen lifted, wherever in its area that was.
TEST(PenEndToEnd, UnderXTestThePointerStaysWhereThePenLeft)
{
    test::Xvfb xvfb(1920, 1080);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    WithoutUinput scene;
    ASSERT_TRUE(scene.bus.isRunning());
    const QString &hidDir = scene.hidDir, &logPath = scene.logPath;
    QProcessEnvironment pe = scene.environment;
    pe.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb.display()));

    Program driver;
    ASSERT_TRUE(test::startDriver(driver.process, pe, QStringLiteral(QUILLMERE_DRIVER)));
    Program sim;
    ASSERT_TRUE(test::startSwitchedOnTablet(sim.process, QStringLiteral(QUILLMERE_SIMULATOR), pe, hidDir));
    ASSERT_TRUE(mapWholeTablet());
    std::unique_ptr<platform::XTestPoster> x = platform::XTestPoster::open();
    ASSERT_TRUE(x);

    // Strokes lifted at points of the 32767 x 18000 tablet, each ending in a
    // leave report; the pointer is where the lift put it.
    struct Case
    {
        int tabletX, tabletY;
        double x, y; // on the 1920x1080 display
    } const cases[] = {
        {24576, 13500, 1440, 810},
        {8192, 4500, 480, 270},
        {16384, 17000, 960, 1020},
    };
    int leaves = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tabletX);
        const QByteArray at = QByteArray::number(c.tabletX) + ' ' + QByteArray::number(c.tabletY);
        sim.process.write("hover 16384 9000\ntouch 16384 9000 4096\nmove " + at + " 4096\nlift " + at + "\nleave\n");
        ++leaves;
        ASSERT_TRUE(test::spinUntil([&] {
            int outs = 0;
            for (const QJsonObject &e : test::readEventLog(logPath))
                outs += e["kind"].toString() == "proximity" && e["type"].toInt() == 5 && e["enter"].toInt() == 0;
            return outs == leaves;
        }, 10000)) << "no proximity out in the event log";
        // The driver logs an event before it posts it: a command answered
        // after the leave means the leave's events reached the server.
        ASSERT_TRUE(mapWholeTablet());
        platform::PointerLocation pointer;
        ASSERT_TRUE(x->pointer(pointer));
        EXPECT_NEAR(pointer.x, c.x, 1);
        EXPECT_NEAR(pointer.y, c.y, 1);
    }
    sim.process.write("quit\n");
}
