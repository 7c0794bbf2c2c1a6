#pragma once
// The agent keeps the driver running, as the installation's launch agent
// promises (KeepAlive): a driver that ends without being asked to quit
// (killed, crashed, ended by a signal) is started again from the
// installation, a try at most every kDriverTryIntervalMs, each said in one
// log line once it was made, for as long as it keeps ending. A driver that
// stays away (its program missing, or each one started ending before it
// serves) is said once, and once more when one serves again, not at every
// try. One that ends on a quit request (its 'Quit' command or the standard
// quit event) says so as it goes ("OnQuillmereDriverQuits", its pid under
// "ProcessID") and stays ended. Both are decided, and traced, when the
// driver would be started again. Nothing is started while the login
// session ends. The devices come back
// with the driver: the device link lists them again, as at start, once it
// serves (QuillmereDriverSDK::OnDriverPresence).
//
// Whoever ends the programs ends the agent first (the uninstaller, the
// package's removal): a driver ended after it is never started again.

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace quill::platform {
class NotificationCenter;
class ProgramPresence;
}

namespace quill {

// The shortest time between two tries.
constexpr int kDriverTryIntervalMs = 15000;

// How long the keeper waits before it starts the driver, `sinceLastTryMs`
// after its previous try (negative: none yet): a second at least, so that a
// session that ends takes the agent with it first, and no less than what is
// left of the interval between tries.
int driverRestartPauseMs(int64_t sinceLastTryMs);

class DriverKeeper : public QObject
{
public:
    // Watches the driver through the program presence and the notification
    // centre in use now (main thread).
    explicit DriverKeeper(QObject *parent = nullptr);
    ~DriverKeeper() override;

private:
    void ended(qint64 pid);
    void tryStart();

    QTimer m_pause;
    qint64 m_endedPid = 0;    // the driver that ended last
    qint64 m_quitPid = 0;     // the driver that said it quits on request
    int64_t m_lastTryMs = -1; // the clock's time of the last try
    int m_tries = 0;          // since a driver last served
    bool m_saidAway = false;  // that the driver stays away, since one last served
    // Where the observers are, to take them out there while it exists.
    platform::ProgramPresence *m_presence = nullptr;
    platform::NotificationCenter *m_center = nullptr;
    std::weak_ptr<const void> m_presenceLife, m_centerLife;
    int m_presenceId = 0;
    int m_quitObserverId = 0;
};

} // namespace quill
