#pragma once
// A stand-in for logind (org.freedesktop.login1) on a private bus, on a
// thread of its own, since whoever asks blocks on its call: it answers
// GetSessionByPID with one session, for this process or, when told, for
// every process, and that session's Remote and State properties; and says
// that the system woke, as logind does after a sleep.

#include <QDBusConnection>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <memory>

namespace quill::test {

class StandInLogind
{
public:
    StandInLogind();
    ~StandInLogind();
    StandInLogind(const StandInLogind &) = delete;
    StandInLogind &operator=(const StandInLogind &) = delete;

    // Serves on `connection` (one of its own) until the stand-in goes; false
    // when the name or the object cannot be had.
    bool serve(const QDBusConnection &connection);

    // What it answers from now on.
    void setRemote(const QVariant &remote);
    void setState(const QString &state);
    void setKnowsThisProcess(bool knows);
    void setKnowsEveryProcess(bool knows);
    // Leaves every call unanswered from now on, as a logind that hangs: the
    // caller waits out its time.
    void setSilent(bool silent);

    // The calls it was asked, answered or not.
    int calls() const;

    // Signals the end of a sleep (PrepareForSleep(false)).
    void announceWake();

    class Object;

private:
    std::unique_ptr<Object> m_object;
    QThread m_thread;
    std::unique_ptr<QDBusConnection> m_connection;
};

} // namespace quill::test
