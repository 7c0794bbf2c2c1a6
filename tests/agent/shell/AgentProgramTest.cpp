// The installed agent in a temporary root, home and session bus: the settings
// folder of a fresh home, the driver started once, the bundle's version, the
// show notification, and a second agent that leaves at once.

#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "support/CraftedXml.h"
#include "support/NotificationLog.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "platform/VirtualHidDevice.h"
#include "support/SampleDevices.h"
#include "support/SmallFilesystem.h"
#include "support/Spin.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>

using namespace quill;
using namespace quill::test;

namespace {

class AgentProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(installBuild(env.root()));
        const QString hid = env.path() + QStringLiteral("/hid");
        QDir().mkpath(hid);
        qputenv("QUILLMERE_VIRTUAL_HID_DIR", QFile::encodeName(hid));
        qputenv("QUILLMERE_DISPLAYS", "1920x1080+0+0");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("DISPLAY");
        agent = env.root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/MacOS/QuillmereAgent");
        infoPlist = env.root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/Info.plist");
    }
    void TearDown() override
    {
        // What the agent started: by pid, on this test's bus only.
        for (const platform::ProcessInfo &p : procs.findByName(QStringLiteral("QuillmereDriver")))
            procs.end(p.pid, true);
    }
    int pidCount(const QString &name) const { return procs.findByName(name).size(); }

    // The agent started with "/mini" and its output kept in `output`;
    // false when it did not start.
    bool startAgent(QProcess &process)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, [&] { output += process.readAll(); });
        process.start(agent, {QStringLiteral("/mini")});
        return process.waitForStarted(10000);
    }
    // The agent started on `disk`, a filesystem of the test's own over
    // ~/.Quillmere (full first when `full`), once it has prepared the
    // settings folder as far as the disk lets it, and its driver runs.
    void startOnOwnDisk(QProcess &process, SmallFilesystem &disk, bool full)
    {
        ASSERT_TRUE(disk.mounted()) << qPrintable(disk.error());
        if (full) {
            ASSERT_TRUE(disk.fill());
        }
        ASSERT_TRUE(startAgent(process));
        const QString defaults = env.home() + QStringLiteral("/.Quillmere/apps/Photoshop.xml");
        ASSERT_TRUE(spinUntil([&] {
            return full ? output.contains("No space left on device") : QFile::exists(defaults);
        }, 60000)) << output.constData();
        ASSERT_TRUE(spinUntil([&] { return pidCount(QStringLiteral("QuillmereDriver")) == 1; }, 30000));
    }
    // A remote plugged in, its reports kept in `remoteReceived`.
    platform::VirtualHidDevice *plugRemote()
    {
        remote = std::make_unique<platform::VirtualHidDevice>(sampleDevice("5202"));
        QObject::connect(remote.get(), &platform::VirtualHidDevice::outputReport,
                         [this](const QByteArray &r) { remoteReceived << r; });
        EXPECT_TRUE(remote->plugIn(env.path() + QStringLiteral("/hid"), QStringLiteral("remote")));
        return remote.get();
    }
    QByteArray config() const
    {
        QFile f(env.home() + QStringLiteral("/.Quillmere/config.xml"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    PrivateBus bus;
    TempEnvironment env;
    platform::LinuxProcesses procs;
    StartedPrograms programs;
    QString agent, infoPlist;
    QByteArray output;
    std::unique_ptr<platform::VirtualHidDevice> remote;
    QList<QByteArray> remoteReceived;
};

constexpr char kRemoteKey[] = "M5c1028bd5202";

TEST_F(AgentProgram, AFreshHomeTheDriverOnceTheVersionAndASecondAgentThatLeaves)
{
    QVariantMap version;
    ASSERT_TRUE(platform::readPropertyList(infoPlist, version));
    EXPECT_EQ(version.value(QStringLiteral("CFBundleShortVersionString")).toString(), QStringLiteral("1.3.5"));
    version.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral("0.9"));
    version.insert(QStringLiteral("CFBundleVersion"), QStringLiteral("1"));
    ASSERT_TRUE(platform::writePropertyList(infoPlist, version));

    NotificationLog log(bus.connect());
    QProcess *first = programs.start(agent, {QStringLiteral("/mini")});
    ASSERT_TRUE(first->waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return log.count(QStringLiteral("OnShowQuillmereAgent")) == 1; }, 60000));

    // The show is posted before the settings folder is prepared.
    const QString folder = env.home() + QStringLiteral("/.Quillmere");
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(folder + QStringLiteral("/apps/Photoshop.xml")); }, 30000));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/config.xml")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Template.xml")));
    // Every file of the bundle's and no hidden one: what a copy in progress
    // writes beside a name is gone once the copy is done.
    const QStringList bundled =
        QDir(env.root() + QStringLiteral("/Applications/Quillmere/Driver/QuillmereAgent.app/Contents/Resources/apps"))
            .entryList(QDir::Files);
    QStringList apps;
    EXPECT_TRUE(spinUntil([&] {
        apps = QDir(folder + QStringLiteral("/apps")).entryList(QDir::Files | QDir::Hidden);
        return apps == bundled;
    }, 10000)) << qPrintable(apps.join(QLatin1Char(' '))) << " / " << qPrintable(bundled.join(QLatin1Char(' ')));
    EXPECT_TRUE(apps.contains(QStringLiteral("Photoshop.xml")));

    EXPECT_TRUE(spinUntil([&] { return pidCount(QStringLiteral("QuillmereDriver")) == 1; }, 20000));
    ASSERT_TRUE(platform::readPropertyList(infoPlist, version));
    EXPECT_EQ(version.value(QStringLiteral("CFBundleShortVersionString")).toString(), QStringLiteral("1.3.5"));
    EXPECT_EQ(version.value(QStringLiteral("CFBundleVersion")).toString(), QStringLiteral("88"));

    // A second agent finds the first and leaves without a trace on the bus.
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(agent, QStringList());
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    spinFor(500);
    EXPECT_EQ(log.count(QStringLiteral("OnShowQuillmereAgent")), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(pidCount(QStringLiteral("QuillmereDriver")), 1);
}

// Property lists crafted against the reader, laid where the user's flags are
// read at every start: one nests 65,000 levels behind a document type's
// subset, one holds a NUL byte inside a string (the library's string getter
// asserts on it). The agent refuses each, names why, and runs with its
// defaults.
TEST_F(AgentProgram, ACraftedFlagFileIsRefusedAndTheAgentRunsWithItsDefaults)
{
    const struct
    {
        const char *what;
        QByteArray document;
        QByteArray refusal;
    } cases[] = {
        {"a subset, then 65,000 arrays", subsetPropertyList(),
         ": refused at line 2, column 1: a document type with an internal subset"},
        {"a NUL byte inside a string", nulPropertyList(), ": refused at line 2, column 53: a NUL byte"},
    };
    const QString guideFolder = env.home() + QStringLiteral("/.Quillmere/.guide");
    const QStringList flagFiles = {QStringLiteral("Info.plist"), QStringLiteral("com.quillmere.config_run.plist")};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(env.home() + QStringLiteral("/.Quillmere")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(guideFolder));
        for (const QString &name : flagFiles) {
            QFile f(guideFolder + QLatin1Char('/') + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.document), c.document.size());
        }

        NotificationLog log(bus.connect());
        QProcess agentProcess;
        agentProcess.setProcessChannelMode(QProcess::MergedChannels);
        agentProcess.start(agent, {QStringLiteral("/mini")});
        ASSERT_TRUE(agentProcess.waitForStarted(10000));
        QByteArray output;
        const auto refusedEach = [&] {
            return std::all_of(flagFiles.begin(), flagFiles.end(),
                               [&](const QString &name) { return output.contains(name.toUtf8() + c.refusal); });
        };
        const bool refused = spinUntil([&] {
            output += agentProcess.readAll();
            return refusedEach() || agentProcess.state() == QProcess::NotRunning;
        }, 60000);
        EXPECT_TRUE(refused && refusedEach()) << output.constData();
        ASSERT_TRUE(spinUntil([&] { return log.count(QStringLiteral("OnShowQuillmereAgent")) == 1; }, 60000))
            << output.constData();
        ASSERT_TRUE(spinUntil([&] { return QFile::exists(env.home() + QStringLiteral("/.Quillmere/apps/Photoshop.xml")); },
                              30000));
        // The window's pages read the flags again once built.
        spinFor(1000);
        output += agentProcess.readAll();
        EXPECT_EQ(agentProcess.state(), QProcess::Running) << output.constData();
        for (const QString &name : flagFiles) {
            QFile kept(guideFolder + QLatin1Char('/') + name);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.document) << qPrintable(name);
        }
        agentProcess.kill();
        agentProcess.waitForFinished(10000);
    }
}

// An agent that starts on a full disk cannot put the factory settings in
// place; once there is space, a remote plugged in is served (its settings
// made in config.xml, its keys lit) without a restart.
TEST_F(AgentProgram, StartedOnAFullDiskItServesADevicePluggedOnceThereIsSpace)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    const QString folder = env.home() + QStringLiteral("/.Quillmere");
    SmallFilesystem disk(folder, 1024 * 1024);
    QProcess agentProcess;
    startOnOwnDisk(agentProcess, disk, true);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/config.xml")));

    disk.release();
    plugRemote();
    EXPECT_TRUE(spinUntil([&] { return config().contains(kRemoteKey); }, 60000)) << output.constData();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Template.xml")));
    // The agent lights the remote's keys once it holds its settings.
    EXPECT_TRUE(spinUntil([&] {
        return std::any_of(remoteReceived.begin(), remoteReceived.end(),
                           [](const QByteArray &r) { return r.startsWith(QByteArray::fromHex("02B401")); });
    }, 30000)) << output.constData();
    EXPECT_EQ(agentProcess.state(), QProcess::Running);
    agentProcess.kill();
    agentProcess.waitForFinished(10000);
}

// A remote's settings made while the disk is full wait in the agent; when the
// session ends (a SIGTERM and at once a SIGHUP, as logind sends them at
// logout) the agent puts them in place before it ends as the first of them
// ends it (the kernel hands over the lower-numbered SIGHUP first when both
// wait).
TEST_F(AgentProgram, SettingsNotYetSavedArePutInPlaceAsTheSessionEnds)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    SmallFilesystem disk(env.home() + QStringLiteral("/.Quillmere"), 1024 * 1024);
    QProcess agentProcess;
    startOnOwnDisk(agentProcess, disk, false);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(config().contains("<Devices"));

    ASSERT_TRUE(disk.fill());
    plugRemote();
    ASSERT_TRUE(spinUntil([&] { return output.contains("settings not saved"); }, 30000)) << output.constData();
    EXPECT_FALSE(config().contains(kRemoteKey));
    // Tries fail meanwhile, and their pause grows past the moments below.
    spinFor(4000);
    disk.release();
    ::kill(pid_t(agentProcess.processId()), SIGTERM);
    ::kill(pid_t(agentProcess.processId()), SIGHUP);
    ASSERT_TRUE(agentProcess.waitForFinished(30000));
    output += agentProcess.readAll();
    EXPECT_EQ(agentProcess.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(agentProcess.exitCode() == SIGTERM || agentProcess.exitCode() == SIGHUP) << agentProcess.exitCode();
    EXPECT_EQ(output.count("QuillmereAgent: ends: SIG"), 1) << output.constData();
    EXPECT_TRUE(config().contains(kRemoteKey)) << output.constData();
}

} // namespace
