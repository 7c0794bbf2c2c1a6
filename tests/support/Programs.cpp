/*
 * Starts real programs for tests (the install step, the driver, the device simulator and others)
 * and follows them from outside. driverEnvironment() builds the variables that tie driver and
 * simulator to one socket folder, and progress is then read from the simulator's output, the event
 * log, bus names and /proc. The functions that return bool wait for a bounded time and return
 * false when it runs out.
 */
#include "support/Programs.h"

#include "support/Bounds.h"
#include "support/EventLogFile.h"
#include "support/Spin.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

namespace quill::test {

namespace {

// However slowly a loaded machine forks and loads a program.
const int kStartMs = scaledMs(30000);

} // namespace

QString builtProgram(const QString &relativePath)
{
    return QStringLiteral(QUILLMERE_BUILD_DIR "/") + relativePath;
}

bool installBuild(const QString &root)
{
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    install.start(QStringLiteral(QUILLMERE_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(QUILLMERE_BUILD_DIR), QStringLiteral("--prefix"), root});
    // Finished in time, no crash, exit code 0: all three are asked, as the exit code alone means
    // nothing after a crash.
    return install.waitForFinished(scaledMs(600000)) && install.exitStatus() == QProcess::NormalExit
           && install.exitCode() == 0;
}

QProcessEnvironment driverEnvironment(const QString &hidDir, const QString &eventLog, const QString &displays)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QUILLMERE_VIRTUAL_HID_DIR"), hidDir);
    if (!eventLog.isEmpty())
        e.insert(QStringLiteral("QUILLMERE_EVENT_LOG"), eventLog);
    e.insert(QStringLiteral("QUILLMERE_DISPLAYS"), displays);
    e.remove(QStringLiteral("DISPLAY"));
    return e;
}

bool startSwitchedOnTablet(QProcess &simulator, const QString &program, const QProcessEnvironment &environment,
                           const QString &hidDir, const QString &product)
{
    simulator.setProcessEnvironment(environment);
    simulator.start(program, {QStringLiteral("--product"), product, QStringLiteral("--dir"), hidDir,
                              QStringLiteral("--script"), QStringLiteral("-")});
    if (!simulator.waitForStarted(kStartMs))
        return false;
    // The channel switch is the driver's first output report.
    QByteArray said;
    const bool switched = spinUntil([&] {
        // Output comes in pieces, so it is gathered; a report split over two reads is still found.
        // Case and spaces are dropped before the search, so "02 B0 04" counts as 02b004.
        said += simulator.readAllStandardOutput();
        return said.toLower().replace(" ", "").contains("02b004");
    }, 60000);
    if (!switched)
        ADD_FAILURE() << "the driver did not switch the device on: " << said.constData();
    return switched;
}

bool drawStroke(QProcess &simulator, const QString &events)
{
    simulator.write("hover 16384 9000\ntouch 16384 9000 4096\nmove 20000 10000 6000\nlift 20000 10000\nleave\n");
    // Writing the commands does not wait for them; the stroke is over when the last logged event
    // is a proximity with enter 0.
    return spinUntil([&] {
        const auto log = readEventLog(events);
        return !log.empty() && log.back()[QStringLiteral("kind")].toString() == QLatin1String("proximity")
            && log.back()[QStringLiteral("enter")].toInt() == 0;
    }, 20000);
}

bool startDriver(QProcess &driver, const QProcessEnvironment &environment, const QString &program)
{
    driver.setProcessEnvironment(environment);
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(program.isEmpty() ? builtProgram(QStringLiteral("driver/QuillmereDriver")) : program, QStringList());
    return driver.waitForStarted(kStartMs);
}

bool waitForBusName(const QDBusConnection &connection, const QString &name, int timeoutMs)
{
    QDeadlineTimer deadline(scaledMs(timeoutMs));
    while (!deadline.hasExpired()) {
        if (connection.interface()->isServiceRegistered(name))
            return true;
        QThread::msleep(20);
    }
    return false;
}

QStringList crashLines(const QString &output)
{
    static const char *const kMarks[] = {
        "CRASH",         "Stack Trace",   "pure virtual", "terminate called", "Aborted",
        "core dumped",   "Segmentation",  "Sanitizer",    "runtime error:",   "double free",
        "stack smashing", "malloc(): ",
    };
    QStringList found;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        for (const char *mark : kMarks) {
            if (line.contains(QLatin1String(mark))) {
                found << line;
                // One mark is enough: a line with both "Sanitizer" and "runtime error:" is listed
                // once.
                break;
            }
        }
    }
    return found;
}

QMap<qint64, QString> programsRunningFrom(const QString &root)
{
    const QString canonical = QFileInfo(root).canonicalFilePath();
    QMap<qint64, QString> found;
    // Without this a missing root would leave only "/" as the prefix, and every readable
    // executable would match.
    if (canonical.isEmpty())
        return found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // A zombie has no executable: it runs no more.
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        // The links in /proc name resolved paths, hence the canonical root. The added slash keeps
        // a root /tmp/a from matching /tmp/ab/tool.
        if (exe.startsWith(canonical + QLatin1Char('/')))
            found.insert(pid, exe);
    }
    return found;
}

StartedPrograms::~StartedPrograms()
{
    for (auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Waits for the killed process to be gone before its QProcess is destroyed.
            process->waitForFinished(5000);
        }
    }
}

QProcess *StartedPrograms::start(const QString &program, const QStringList &arguments)
{
    // Held by pointer, so the QProcess a caller was given stays where it is when the vector grows.
    m_processes.push_back(std::make_unique<QProcess>());
    QProcess *process = m_processes.back().get();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, arguments);
    // The result is not passed on: a caller learns of a failed start from the returned process's
    // state, never from a null pointer.
    process->waitForStarted(kStartMs);
    return process;
}

} // namespace quill::test
