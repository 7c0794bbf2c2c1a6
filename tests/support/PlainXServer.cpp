/*
 * Runs the current test a second time in a child process on a private X server, and turns the
 * child's printed output and exit code into the result that the header's macro acts on. The parent
 * starts Xvfb, then openbox, waits until a window manager answers and only then starts the child.
 * The child comes through the same function, finds the marker variable and goes straight on to the
 * test's body.
 */
#include "support/PlainXServer.h"

#include "platform/Compositing.h"
#include "support/Spin.h"
#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace quill::test {

namespace {

// Marks the child; without it the child would start a server and a child of its own, without end.
const char kChildVariable[] = "QUILLMERE_PLAIN_X_SERVER_CHILD";

} // namespace

PlainXServer onPlainXServer(QString &why)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return PlainXServer::Here;
    for (const char *program : {"Xvfb", "openbox"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            why = QStringLiteral("%1 is not installed: no X server to look at").arg(QLatin1String(program));
            return PlainXServer::Skipped;
        }
    }
    Xvfb server(1920, 1080);
    if (!server.start()) {
        // A failure is recorded and RanInChild returned, so the macro leaves the test without
        // running its body here.
        ADD_FAILURE() << "Xvfb did not start";
        return PlainXServer::RanInChild;
    }
    // openbox with its built-in settings, none of the user's.
    QTemporaryDir settings;
    QProcess manager;
    // Ended before the server, whichever way this returns.
    struct Ending
    {
        QProcess &process;
        ~Ending()
        {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    } ending{manager};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    manager.setProcessEnvironment(environment);
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // Asked again every little while, each time on a connection of its own.
    if (!spinUntil([] {
            QThread::msleep(20);
            return platform::x11WindowManagerRunning();
        }, 20000)) {
        ADD_FAILURE() << "openbox did not take the screen";
        return PlainXServer::RanInChild;
    }

    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The full name makes the filter match this one test: suite Pen and test Draws give
    // --gtest_filter=Pen.Draws.
    const QString test = QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
    QProcess child;
    // Taken afresh, so openbox's temporary XDG_CONFIG_HOME does not reach the child.
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server.display()));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
    // The test's own time limit ends a child that hangs, with this process.
    child.waitForFinished(-1);
    const QByteArray output = child.readAll();
    std::fprintf(stderr, "%s", output.constData());
    if (output.contains("[  SKIPPED ] " + test.toUtf8())) {
        why = QStringLiteral("skipped on the X server, as its output above says");
        return PlainXServer::Skipped;
    }
    // Exit code 0 is not enough: a filter that matches no test also ends with 0, so the test's own
    // OK line must be there.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !output.contains("[       OK ] " + test.toUtf8()))
        ADD_FAILURE() << "the test failed on the X server (exit code " << child.exitCode() << "); its output is above";
    return PlainXServer::RanInChild;
}

} // namespace quill::test
