#pragma once
// Starting the real programs from the build tree, as a user's session would.

#include <QDBusConnection>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace quill::test {

// A program of the build tree ("driver/QuillmereDriver").
QString builtProgram(const QString &relativePath);

// Lays the build out under `root`, as `make install` does; false, with the
// reason on standard error, when that fails.
bool installBuild(const QString &root);

// The environment the driver runs with in a test: its devices played on the
// sockets in `hidDir`, its events logged to `eventLog` (none when empty), the
// displays `displays`, and no X server, so no real pointer moves.
QProcessEnvironment driverEnvironment(const QString &hidDir, const QString &eventLog = QString(),
                                      const QString &displays = QStringLiteral("1920x1080+0+0"));

// Starts `program` (the driver of the build tree when empty) in `environment`,
// its log forwarded to the test's; false when it did not start.
bool startDriver(QProcess &driver, const QProcessEnvironment &environment, const QString &program = QString());

// Starts the device simulator `simulator` playing the sample device `product`
// in `hidDir` with its script read from standard input, and waits until a
// driver has switched the device on; false, with what it printed, otherwise.
bool startSwitchedOnTablet(QProcess &simulator, const QString &program, const QProcessEnvironment &environment,
                           const QString &hidDir, const QString &product = QStringLiteral("0x5201"));

// The simulated tablet `simulator` draws a pen stroke (hover, touch, move,
// lift, leave); true once the event log at `events` ends with the pen's
// proximity out, false after a generous wait.
bool drawStroke(QProcess &simulator, const QString &events);

// Waits until `name` has an owner on the bus; false after `timeoutMs`
// (stretched as support/Bounds.h says).
bool waitForBusName(const QDBusConnection &connection, const QString &name, int timeoutMs = 60000);

// The lines of what programs printed that tell of a crash: the crash
// handler's, the C++ runtime's, the C library's and a sanitizer's reports.
QStringList crashLines(const QString &output);

// Every process, of whichever user or session bus, whose executable lies
// under `root` (a test's install root): its executable by its pid. A
// program started where the test does not look (on another bus) is found
// here too.
QMap<qint64, QString> programsRunningFrom(const QString &root);

// Programs a test started; each is killed, by its own pid, when the test ends.
class StartedPrograms
{
public:
    ~StartedPrograms();
    // Starts `program` with the test's environment; its log goes to the
    // test's standard error.
    QProcess *start(const QString &program, const QStringList &arguments = {});

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace quill::test
