// What the driver writes to its log while a pen clicks: nothing per event
// unless asked for, and warnings that say which program wrote them.

#include "support/EventLogFile.h"
#include "support/PrivateBus.h"
#include "support/Programs.h"
#include "support/Spin.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace quill;

namespace {

// The driver's standard error while a simulated tablet clicks once, with the
// logging rules `rules` (none when empty).
QStringList driverLogForAClick(const QString &rules)
{
    test::PrivateBus bus;
    EXPECT_TRUE(bus.isRunning());
    test::TempEnvironment env;
    const QString hidDir = env.path() + QStringLiteral("/hid");
    QDir().mkpath(hidDir);
    const QString events = env.path() + QStringLiteral("/events.jsonl");
    QProcessEnvironment pe = test::driverEnvironment(hidDir, events);
    pe.remove(QStringLiteral("QT_LOGGING_RULES"));
    pe.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    if (!rules.isEmpty())
        pe.insert(QStringLiteral("QT_LOGGING_RULES"), rules);

    QProcess driver;
    driver.setProcessEnvironment(pe);
    driver.start(QStringLiteral(QUILLMERE_DRIVER), QStringList());
    EXPECT_TRUE(driver.waitForStarted(5000));
    QProcess sim;
    EXPECT_TRUE(test::startSwitchedOnTablet(sim, QStringLiteral(QUILLMERE_SIMULATOR), pe, hidDir));
    sim.write("hover 16384 9000\ntouch 16384 9000 4096\nlift 16384 9000\nleave\n");
    EXPECT_TRUE(test::spinUntil([&] {
        const auto log = test::readEventLog(events);
        return !log.empty() && log.back()["kind"].toString() == "proximity" && log.back()["enter"].toInt() == 0;
    }, 10000));
    sim.kill();
    sim.waitForFinished(3000);
    driver.terminate();
    if (!driver.waitForFinished(5000))
        driver.kill();
    driver.waitForFinished(2000);
    return QString::fromLocal8Bit(driver.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(QuietLog, PerEventLinesAreOffUnlessAskedForAndWarningsNameTheDriver)
{
    const QStringList quiet = driverLogForAClick(QString());
    EXPECT_TRUE(quiet.filter(QStringLiteral("mouse down")).isEmpty()) << quiet.join('\n').toStdString();
    EXPECT_TRUE(quiet.filter(QStringLiteral("mouse up")).isEmpty()) << quiet.join('\n').toStdString();
    EXPECT_TRUE(quiet.filter(QStringLiteral("hid report")).isEmpty()) << quiet.join('\n').toStdString();
    // The pen finds no uinput node in the tests: that warning stays, named.
    const QStringList warnings = quiet.filter(QStringLiteral("no virtual pen"));
    ASSERT_EQ(warnings.size(), 1) << quiet.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("QuillmereDriver: "))) << warnings[0].toStdString();
    // It says why, and no step the package took already.
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("uinput"))) << warnings[0].toStdString();
    EXPECT_FALSE(warnings[0].contains(QStringLiteral("udev"))) << warnings[0].toStdString();

    const QStringList verbose = driverLogForAClick(QStringLiteral("quillmere.*.debug=true"));
    EXPECT_EQ(verbose.filter(QStringLiteral("mouse down")).size(), 1) << verbose.join('\n').toStdString();
    EXPECT_EQ(verbose.filter(QStringLiteral("mouse up")).size(), 1) << verbose.join('\n').toStdString();
}
