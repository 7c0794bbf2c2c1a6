// The real QuillmereDriver on a private session bus, seen as the agent sees
// it: through the process list, Apple Events and exit statuses.

#include "common/Bytes.h"
#include "common/DriverCommands.h"
#include "platform/DBusAppleEvents.h"
#include "platform/DBusNotificationCenter.h"
#include "support/EventLogFile.h"
#include "support/MutterStandIn.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/Spin.h"
#include "support/TempEnvironment.h"
#include "support/XInputState.h"
#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDir>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <signal.h>

using namespace quill;
using platform::AEParams;
using platform::AppleEvent;
using platform::AppleEventReply;

namespace {

class DriverProgram : public ::testing::Test
{
protected:
    // Starts a driver and waits until it serves; null when it did not.
    QProcess *startDriver(const QString &program)
    {
        QProcess *driver = programs.start(program);
        if (!test::waitForBusName(connection, platform::AppleEventWire::busName(driver->processId())))
            return nullptr;
        return driver;
    }

    AppleEventReply command(uint32_t code, const QByteArray *input = nullptr)
    {
        AEParams params{{QStringLiteral("tbCm"), platform::codeData(code)}};
        if (input)
            params.insert(QStringLiteral("tbCD"), *input);
        return client.send(QStringLiteral("QuillmereDriver"), {QStringLiteral("tBcl"), QStringLiteral("tbCt"), params});
    }

    static int32_t i32(const QByteArray &b)
    {
        return b.size() == 4 ? getLE<int32_t>(reinterpret_cast<const uint8_t *>(b.constData())) : -1;
    }

    test::TempEnvironment env;
    test::PrivateBus bus;
    QDBusConnection connection = bus.connect();
    platform::DBusAppleEventClient client{connection};
    test::StartedPrograms programs;
    const QString driverPath = test::builtProgram(QStringLiteral("driver/QuillmereDriver"));
};

const QByteArray kOK = platform::codeData(0x74724F4B);

} // namespace

TEST_F(DriverProgram, AnswersTheAgentsCommands)
{
    ASSERT_TRUE(bus.isRunning());
    ASSERT_NE(startDriver(driverPath), nullptr);

    AppleEventReply reply = command(0x54447667); // 'TDvg'
    ASSERT_TRUE(reply.delivered);
    EXPECT_EQ(reply.params.value(QStringLiteral("tbRC")), kOK);
    EXPECT_EQ(i32(reply.params.value(QStringLiteral("tbCD"))), 0);

    reply = command(0x54447470); // 'TDtp'
    EXPECT_EQ(reply.params.value(QStringLiteral("tbRC")), kOK);
    EXPECT_EQ(i32(reply.params.value(QStringLiteral("tbCD"))), 2);

    // No device is attached: no identity record, and the reply says why.
    const QByteArray first(8, '\0');
    reply = command(0x74624636, &first); // 'tbF6'
    EXPECT_EQ(reply.params.value(QStringLiteral("tbRC")), platform::codeData(0x74724572));
    EXPECT_FALSE(reply.params.contains(QStringLiteral("tbCD")));

    reply = command(0x41424344); // 'ABCD'
    EXPECT_EQ(reply.params.value(QStringLiteral("tbRC")), platform::codeData(0x74727572));
    EXPECT_FALSE(reply.params.contains(QStringLiteral("tbCD")));

    // Without a command code the event fails, and no result is given.
    reply = client.send(QStringLiteral("QuillmereDriver"), {QStringLiteral("tBcl"), QStringLiteral("tbCt"), {}});
    EXPECT_TRUE(reply.delivered);
    EXPECT_EQ(reply.error, platform::errAEDescNotFound);
    EXPECT_FALSE(reply.params.contains(QStringLiteral("tbRC")));

    reply = client.send(QStringLiteral("QuillmereDriver"), {QStringLiteral("core"), QStringLiteral("getd"), {}});
    EXPECT_EQ(reply.params.value(QStringLiteral("----")), QByteArray("\x4D\x43\x61\x57", 4));
}

// Every command the agent sends is one the driver knows, and a reply that
// carries a record carries the size the command table gives it.
TEST_F(DriverProgram, KnowsEveryCommandTheAgentSends)
{
    ASSERT_TRUE(bus.isRunning());
    ASSERT_NE(startDriver(driverPath), nullptr);

    int sent = 0;
    for (const DriverCommand &entry : kDriverCommands) {
        if (!entry.sentByAgent)
            continue;
        ++sent;
        const QString name = platform::fourCharCode(entry.code);
        const QByteArray input(int(entry.inputSize), '\0');
        const AppleEventReply reply = command(entry.code, entry.inputSize ? &input : nullptr);
        ASSERT_TRUE(reply.delivered) << name.toStdString();
        const QByteArray result = reply.params.value(QStringLiteral("tbRC"));
        EXPECT_EQ(result.size(), 4) << name.toStdString();
        EXPECT_NE(result, platform::codeData(kResultUnknown)) << name.toStdString();
        if (result == kOK && entry.outputSize > 0) {
            EXPECT_EQ(size_t(reply.params.value(QStringLiteral("tbCD")).size()), entry.outputSize)
                << name.toStdString();
        }
    }
    EXPECT_EQ(sent, 17);
}

TEST_F(DriverProgram, SpeaksTheWireThatOutsideToolsUse)
{
    QProcess *driver = startDriver(driverPath);
    ASSERT_NE(driver, nullptr);
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {"call", "--session", "--dest", platform::AppleEventWire::busName(driver->processId()),
                 "--object-path", "/com/quillmere/AppleEvents", "--method", "com.quillmere.AppleEvents.Send", "tBcl",
                 "tbCt", "{'tbCm': <[byte 0x70, 0x74, 0x44, 0x54]>}"});
    ASSERT_TRUE(gdbus.waitForFinished(10000));
    const QString out = QString::fromUtf8(gdbus.readAllStandardOutput());
    EXPECT_TRUE(out.contains("'tbRC': <[byte 0x4b, 0x4f, 0x72, 0x74]>")) << out.toStdString();
    EXPECT_TRUE(out.contains("'tbCD': <[byte 0x02, 0x00, 0x00, 0x00]>")) << out.toStdString();
}

TEST_F(DriverProgram, ASecondDriverLeavesAtOnce)
{
    QProcess *first = startDriver(driverPath);
    ASSERT_NE(first, nullptr);
    QProcess *second = programs.start(driverPath);
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    // The name is compared without regard to case, both ways round.
    QTemporaryDir dir;
    const QString lowerCase = dir.filePath(QStringLiteral("quillmeredriver"));
    ASSERT_TRUE(QFile::copy(driverPath, lowerCase));
    QProcess *copy = programs.start(lowerCase);
    ASSERT_TRUE(copy->waitForFinished(5000));
    EXPECT_EQ(copy->exitCode(), 0);

    // The quit event ends the running driver, which answers first.
    AppleEventReply reply = client.send(QStringLiteral("quillmeredriver"), {QStringLiteral("aevt"), QStringLiteral("quit"), {}});
    EXPECT_TRUE(reply.delivered);
    ASSERT_TRUE(first->waitForFinished(5000));
    EXPECT_EQ(first->exitCode(), 0);

    QProcess *lowerFirst = startDriver(lowerCase);
    ASSERT_NE(lowerFirst, nullptr);
    QProcess *proper = programs.start(driverPath);
    ASSERT_TRUE(proper->waitForFinished(5000));
    EXPECT_EQ(proper->exitCode(), 0);
    EXPECT_EQ(lowerFirst->state(), QProcess::Running);
}

TEST_F(DriverProgram, UnderGnomeOnWaylandThePenDisplayTurnsThroughGnomesDisplayConfiguration)
{
    ASSERT_TRUE(bus.isRunning());
    test::MutterStandIn mutter(bus);
    ASSERT_TRUE(mutter.isServing());
    // The session the driver starts in: GNOME on Wayland, no X server.
    const QList<QPair<QByteArray, QByteArray>> session = {
        {"XDG_SESSION_TYPE", "wayland"},
        {"XDG_CURRENT_DESKTOP", "GNOME"},
        {"WAYLAND_DISPLAY", "wayland-0"},
        {"DISPLAY", ""},
        {"QUILLMERE_DISPLAYS", "1920x1080+0+0:Built-in display,2560x1440+1920+0:Pen DisplayNessa"}};
    QList<QPair<QByteArray, QByteArray>> before;
    for (const auto &v : session) {
        before.append({v.first, qgetenv(v.first.constData())});
        if (v.second.isEmpty())
            qunsetenv(v.first.constData());
        else
            qputenv(v.first.constData(), v.second);
    }
    QProcess *driver = startDriver(driverPath);
    for (const auto &v : before) {
        if (v.second.isEmpty())
            qunsetenv(v.first.constData());
        else
            qputenv(v.first.constData(), v.second);
    }
    ASSERT_NE(driver, nullptr);

    // The agent's rotation request, as it posts it.
    QDBusMessage request = QDBusMessage::createSignal(QStringLiteral("/com/quillmere/DistributedNotifications"),
                                                      QStringLiteral("com.quillmere.DistributedNotifications"),
                                                      QStringLiteral("Notification"));
    request << QStringLiteral("OnSendTeskScreenRotate") << QStringLiteral("QuillmereDriver")
            << QVariantMap{{QStringLiteral("ScreenRotate"), QStringLiteral("90")},
                           {QStringLiteral("RotateCheck"), QStringLiteral("0")}};
    // Its observer may come up a moment after its bus name: asked again until heard.
    for (int i = 0; i < 10 && mutter.applied().isEmpty(); ++i) {
        ASSERT_TRUE(connection.send(request));
        test::spinUntil([&] { return !mutter.applied().isEmpty(); }, 1000);
    }
    const auto applied = mutter.applied();
    ASSERT_FALSE(applied.isEmpty());
    ASSERT_EQ(applied.last().logical.size(), 2);
    EXPECT_EQ(applied.last().logical[0].transform, 0u);
    EXPECT_EQ(applied.last().logical[1].monitors.value(0).connector, QStringLiteral("DP-1"));
    EXPECT_EQ(applied.last().logical[1].transform, 1u);
}

// Every way the real driver ends says why in its last line, on standard error
// as on a user's journal: a quit command, a signal another program sends, the
// X server it posts to going away, and its session bus closing, on which the
// desktop settings' client (GLib's dconf) raises SIGTERM in the program
// itself. Before, each of these ended it without a line. It serves a tablet
// that has drawn a stroke and whose pen is down, and every way it ends it
// lets go of the button the pen holds, and nothing it prints tells of a
// crash (the X server's end crashed it, its static objects closing their
// dead connections inside the exit() of the lost connection).
TEST(DriverEnding, EveryWayTheDriverEndsSaysWhy)
{
    enum class Way { QuitCommand, Terminated, HungUp, XServerGoes, BusCloses };
    const QString self = QString::number(QCoreApplication::applicationPid());
    const struct
    {
        const char *what;
        Way way;
        QString line; // "%1": the X server's name
    } rows[] = {
        {"a quit command", Way::QuitCommand, QStringLiteral("QuillmereDriver: ends: asked to quit by a command")},
        {"SIGTERM from this test", Way::Terminated, QStringLiteral("QuillmereDriver: ends: SIGTERM from process ") + self},
        {"SIGHUP from this test", Way::HungUp, QStringLiteral("QuillmereDriver: ends: SIGHUP from process ") + self},
        {"its X server goes", Way::XServerGoes,
         QStringLiteral("QuillmereDriver: ends: its connection to the X server %1 was lost")},
        {"its session bus closes", Way::BusCloses, QStringLiteral("QuillmereDriver: ends: SIGTERM from itself")},
    };
    const QString driverPath = test::builtProgram(QStringLiteral("driver/QuillmereDriver"));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        test::TempEnvironment env;
        auto bus = std::make_unique<test::PrivateBus>();
        ASSERT_TRUE(bus->isRunning());
        const QString hid = env.path() + QStringLiteral("/hid");
        QDir().mkpath(hid);
        const QString events = env.path() + QStringLiteral("/events.jsonl");
        QProcessEnvironment environment = test::driverEnvironment(hid, events);
        std::unique_ptr<test::Xvfb> x;
        QString line = row.line;
        if (row.way == Way::XServerGoes) {
            x = std::make_unique<test::Xvfb>(1024, 768);
            if (!x->start())
                GTEST_SKIP() << "Xvfb is not installed";
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x->display()));
            line = line.arg(QString::fromLatin1(x->display()));
        }
        // The real desktop settings, as a login has them; without dconf they
        // stay in memory and nothing ends the driver with its bus.
        if (row.way == Way::BusCloses) {
            const QStringList dconf = QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs);
            if (std::none_of(dconf.begin(), dconf.end(), [](const QString &arch) {
                    return QFile::exists(QStringLiteral("/usr/lib/%1/gio/modules/libdconfsettings.so").arg(arch));
                }))
                continue;
            environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
        }

        QProcess driver;
        driver.setProcessEnvironment(environment);
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start(driverPath, QStringList());
        QDBusConnection connection = bus->connect();
        ASSERT_TRUE(driver.waitForStarted(5000));
        ASSERT_TRUE(test::waitForBusName(connection, platform::AppleEventWire::busName(driver.processId())));
        // A device brings up the event port, which reads the desktop settings.
        QProcess tablet;
        ASSERT_TRUE(test::startSwitchedOnTablet(tablet, QStringLiteral(QUILLMERE_SIMULATOR), environment, hid));
        ASSERT_TRUE(test::drawStroke(tablet, events)) << "the stroke left no proximity out";
        // The pen touches again and stays down as the driver ends.
        tablet.write("hover 16384 9000\ntouch 16384 9000 4096\n");
        ASSERT_TRUE(test::spinUntil([&] { return !test::heldInEventLogs({events}).isEmpty(); }, 20000))
            << "the touch left nothing down";

        switch (row.way) {
        case Way::QuitCommand: {
            platform::DBusAppleEventClient client(connection);
            const AEParams params{{QStringLiteral("tbCm"), platform::codeData(commands::Quit)}};
            EXPECT_TRUE(client.send(QStringLiteral("QuillmereDriver"), {QStringLiteral("tBcl"), QStringLiteral("tbCt"), params})
                            .delivered);
            break;
        }
        case Way::Terminated:
            ::kill(pid_t(driver.processId()), SIGTERM);
            break;
        case Way::HungUp:
            ::kill(pid_t(driver.processId()), SIGHUP);
            break;
        case Way::XServerGoes:
            x.reset();
            break;
        case Way::BusCloses:
            bus.reset();
            break;
        }
        const bool ended = driver.waitForFinished(20000);
        const QString output = QString::fromLocal8Bit(driver.readAll());
        tablet.kill();
        tablet.waitForFinished(3000);
        if (!ended) {
            driver.kill();
            driver.waitForFinished(3000);
            ADD_FAILURE() << "the driver did not end: " << qPrintable(output);
            continue;
        }
        const QStringList lines = output.split(QLatin1Char('\n')).filter(QStringLiteral("QuillmereDriver: ends: "));
        ASSERT_EQ(lines.size(), 1) << qPrintable(output);
        EXPECT_TRUE(lines.front().startsWith(line)) << qPrintable(output);
        EXPECT_TRUE(test::crashLines(output).isEmpty()) << qPrintable(output);
        EXPECT_TRUE(test::heldInEventLogs({events}).isEmpty())
            << "still held: " << qPrintable(test::heldInEventLogs({events}).join(QLatin1Char(' ')));
    }
}

// The pen's tip or its barrel button down as the driver is killed or crashes
// (no last work), posted through the X server's way (no uinput): the X server
// keeps the button down, and the hover would drag. The barrel button's right
// click is the agent's function, which the driver posts for it. The pen is
// lifted while no driver runs; the next driver (the agent starts one a
// second later) lets go of it as it starts, as the server's own XTest
// devices say, and the event log then has each press let go of. A key the
// user holds on the server's own keyboard stays down.
TEST(DriverEnding, APenButtonHeldAsTheDriverIsKilledIsLetGoOfByTheNextDriver)
{
    const struct
    {
        const char *what;
        QByteArray press;
        int agentsMouseFunction; // the agent's function for the button; 0 for none
        QByteArray lift;
        QString button;
        int signal;
    } rows[] = {
        {"the tip, SIGKILL", "touch 16384 9000 4096\n", 0, "lift 16384 9000\nleave\n", QStringLiteral("button 1"), SIGKILL},
        {"the barrel button's right click, SIGKILL", "pen 0xA2 16384 9000 0\n", 2, "hover 16384 9000\nleave\n",
         QStringLiteral("button 3"), SIGKILL},
        {"the tip, SIGSEGV", "touch 16384 9000 4096\n", 0, "lift 16384 9000\nleave\n", QStringLiteral("button 1"), SIGSEGV},
    };
    const QString driverPath = test::builtProgram(QStringLiteral("driver/QuillmereDriver"));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        test::Xvfb x(1024, 768);
        if (!x.start())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(test::pressOnXDevice(test::kXvfbKeyboard, "a", true));
        test::TempEnvironment env;
        test::PrivateBus bus;
        ASSERT_TRUE(bus.isRunning());
        QDBusConnection connection = bus.connect();
        const QString hid = env.path() + QStringLiteral("/hid");
        QDir().mkpath(hid);
        const QString events = env.path() + QStringLiteral("/events.jsonl");
        QProcessEnvironment environment = test::driverEnvironment(hid, events);
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(x.display()));

        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(driverPath, QStringList());
        ASSERT_TRUE(first.waitForStarted(5000));
        ASSERT_TRUE(test::waitForBusName(connection, platform::AppleEventWire::busName(first.processId())));
        QProcess tablet;
        ASSERT_TRUE(test::startSwitchedOnTablet(tablet, QStringLiteral(QUILLMERE_SIMULATOR), environment, hid));
        tablet.write("hover 16384 9000\n" + row.press);
        if (row.agentsMouseFunction) {
            platform::DBusNotificationCenter center(connection);
            center.post(QStringLiteral("OnPostMouseDataToDriver"), QStringLiteral("QuillmereAgent"),
                        {{QStringLiteral("ProductID"), QString::number(0x5201)},
                         {QStringLiteral("MouseFlag"), QString::number(row.agentsMouseFunction)},
                         {QStringLiteral("MouseState"), QStringLiteral("1")}});
        }
        ASSERT_TRUE(test::spinUntil([&] { return test::heldOnXDevice(test::kXTestPointer) == QStringList{row.button}; }, 30000))
            << qPrintable(test::heldOnXDevice(test::kXTestPointer).join(QLatin1Char(' ')));
        ::kill(pid_t(first.processId()), row.signal);
        ASSERT_TRUE(first.waitForFinished(30000));
        tablet.write(row.lift);

        QProcess second;
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(driverPath, QStringList());
        ASSERT_TRUE(second.waitForStarted(5000));
        EXPECT_TRUE(test::waitForBusName(connection, platform::AppleEventWire::busName(second.processId())));
        EXPECT_TRUE(test::spinUntil([&] { return test::heldOnXTestDevices().isEmpty(); }, 30000))
            << "still held: " << qPrintable(test::heldOnXTestDevices().join(QLatin1Char(' ')));
        EXPECT_TRUE(test::spinUntil([&] { return test::heldInEventLogs({events}).isEmpty(); }, 30000))
            << "still held: " << qPrintable(test::heldInEventLogs({events}).join(QLatin1Char(' ')));
        EXPECT_EQ(test::heldOnXDevice(test::kXvfbKeyboard), QStringList{QStringLiteral("key a")});
        second.terminate();
        EXPECT_TRUE(second.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(second.readAll());
        EXPECT_TRUE(said.contains(QStringLiteral("let go of 1 key(s) and button(s)"))) << qPrintable(said);
        tablet.kill();
        tablet.waitForFinished(3000);
    }
}
