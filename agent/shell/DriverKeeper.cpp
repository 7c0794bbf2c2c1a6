#include "agent/shell/DriverKeeper.h"

#include "platform/Clock.h"
#include "platform/LogCategories.h"
#include "platform/LoginSession.h"
#include "platform/NotificationCenter.h"
#include "platform/Opener.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/ProgramPresence.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>

namespace quill {

namespace {

const QString kDriverName = QStringLiteral("QuillmereDriver");
// What the driver posts as it quits on request (driver/DriverNames.h).
const QString kDriverQuits = QStringLiteral("OnQuillmereDriverQuits");
constexpr int kFirstPauseMs = 1000;

} // namespace

int driverRestartPauseMs(int64_t sinceLastTryMs)
{
    if (sinceLastTryMs < 0 || sinceLastTryMs >= kDriverTryIntervalMs)
        return kFirstPauseMs;
    return int(std::max<int64_t>(kFirstPauseMs, kDriverTryIntervalMs - sinceLastTryMs));
}

DriverKeeper::DriverKeeper(QObject *parent) : QObject(parent)
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &DriverKeeper::tryStart);

    m_presence = &platform::programPresence();
    m_presenceLife = m_presence->lifetime();
    m_presenceId = m_presence->addObserver(kDriverName, [this](qint64 pid, bool running) {
        if (!running) {
            ended(pid);
            return;
        }
        // A driver serves, whoever started it.
        qCDebug(lcAgent, "the driver serves (pid %lld): it is kept running", static_cast<long long>(pid));
        if (m_saidAway)
            qCInfo(lcAgent, "The driver serves again (pid %lld), after %d tries", static_cast<long long>(pid), m_tries);
        m_pause.stop();
        m_tries = 0;
        m_saidAway = false;
    });

    m_center = &platform::notificationCenter();
    m_centerLife = m_center->lifetime();
    m_quitObserverId = m_center->addObserver(kDriverQuits, kDriverName, [this](const platform::Notification &n) {
        bool number = false;
        const qint64 pid = n.userInfo.value(QStringLiteral("ProcessID")).toString().toLongLong(&number);
        // The driver leaves the bus right after saying so, often before the
        // bus is asked who sent it: a sender the bus does name must be it.
        if (!number || pid <= 0 || (n.senderPid && n.senderPid != pid)) {
            qWarning("%s naming process \"%s\", from pid %lld, dropped", qUtf8Printable(kDriverQuits),
                     qUtf8Printable(n.userInfo.value(QStringLiteral("ProcessID")).toString().left(20)),
                     static_cast<long long>(n.senderPid));
            return;
        }
        m_quitPid = pid;
    });
}

DriverKeeper::~DriverKeeper()
{
    if (!m_presenceLife.expired())
        m_presence->removeObserver(m_presenceId);
    if (!m_centerLife.expired())
        m_center->removeObserver(m_quitObserverId);
}

void DriverKeeper::ended(qint64 pid)
{
    // Whether it was asked to quit is decided when it would be started
    // again: the word that it quits may come after its end.
    m_endedPid = pid;
    if (m_pause.isActive())
        return;
    const int64_t since = m_lastTryMs < 0 ? -1 : platform::clock().monotonicMs() - m_lastTryMs;
    m_pause.start(driverRestartPauseMs(since));
}

void DriverKeeper::tryStart()
{
    // Started meanwhile by someone else: a new agent the launcher started,
    // the user.
    if (platform::processes().countByName(kDriverName) > 0)
        return;
    if (m_endedPid == m_quitPid) {
        qCDebug(lcAgent, "the driver (pid %lld) quit on request: it stays ended", static_cast<long long>(m_endedPid));
        return;
    }
    if (platform::loginSession().isEnding()) {
        qCDebug(lcAgent, "the login session ends: the driver is not started again");
        return;
    }
    m_lastTryMs = platform::clock().monotonicMs();
    ++m_tries;
    const QString bundle = platform::systemPath(QStringLiteral("/Applications/Quillmere/Driver/QuillmereDriver.app"));
    // A program that is missing is said once below, not by the opener at
    // every try.
    const bool startable = QFileInfo(platform::bundleExecutable(bundle)).isExecutable();
    const bool started = startable && platform::openPath(bundle);
    qCDebug(lcAgent, "try %d to start the driver: %s", m_tries,
            started ? "started" : startable ? "it could not be started" : "its program is missing or cannot run");
    // Once more after the interval, unless a driver serves by then.
    m_pause.start(kDriverTryIntervalMs);
    if (started && m_tries == 1) {
        qWarning("The driver (pid %lld) ended without being asked to quit: it is started again (try 1)",
                 static_cast<long long>(m_endedPid));
        return;
    }
    // A driver that stays away (its program missing, or each one started
    // ending before it serves) is said once, not at every try.
    if (m_saidAway)
        return;
    m_saidAway = true;
    qWarning("The driver (pid %lld) ended without being asked to quit and stays away: %s; it is started again "
             "every %d s, without a word, until one serves",
             static_cast<long long>(m_endedPid),
             !startable ? qUtf8Printable(QStringLiteral("its program %1 is missing or cannot run").arg(bundle))
             : !started ? "its program could not be started"
                        : "the one started again ended before it served",
             kDriverTryIntervalMs / 1000);
}

} // namespace quill
