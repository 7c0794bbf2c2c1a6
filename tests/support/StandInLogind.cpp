/*
 * Answers logind's D-Bus calls from a worker thread, so that a test thread blocked in such a call
 * still gets its reply. serve() registers one virtual object for the whole tree under
 * /org/freedesktop/login1 and moves it to that thread. The setters run on the test's thread and
 * change the object's fields under its mutex, which handleMessage() holds while it works out and
 * sends an answer. The destructor ends the thread before the object goes.
 */
#include "support/StandInLogind.h"

#include "common/SanitizerLocks.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

namespace quill::test {

class StandInLogind::Object : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Counted before anything else, so that calls left unanswered count as well.
        ++calls;
        const QString session = QStringLiteral("/org/freedesktop/login1/session/c7");
        SanitizedLocker<QMutex> lock(&mutex);
        // True tells Qt that the message was dealt with; on false Qt would send an error reply of
        // its own and the caller would not have to wait.
        if (silent)
            return true;
        if (message.member() == QLatin1String("GetSessionByPID")) {
            // A call without an argument reads as PID 0, which is not this process.
            // knowsEveryProcess overrides the comparison.
            const bool ours = message.arguments().value(0).toUInt() == uint(QCoreApplication::applicationPid());
            connection.send((ours && knowsThisProcess) || knowsEveryProcess
                                ? message.createReply(QVariant::fromValue(QDBusObjectPath(session)))
                                : message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                                                           QStringLiteral("PID does not belong to any known session")));
            return true;
        }
        // Get takes the interface name and then the property name; with fewer arguments this is
        // empty and the call ends in the error reply below.
        const QString property = message.arguments().value(1).toString();
        if (message.member() == QLatin1String("Get") && message.path() == session
            && message.arguments().value(0).toString() == QLatin1String("org.freedesktop.login1.Session")
            && (property == QLatin1String("Remote") || property == QLatin1String("State"))) {
            // Get's reply is declared as a D-Bus variant, hence the QDBusVariant around the value.
            const QVariant value = property == QLatin1String("Remote") ? remote : QVariant(state);
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
        return true;
    }

    QMutex mutex;
    // A QVariant and not a bool, so that a test can have Remote answered with a value of another
    // type.
    QVariant remote = false;
    QString state = QStringLiteral("active");
    bool knowsThisProcess = true;
    bool knowsEveryProcess = false;
    bool silent = false;
    // Atomic because calls() reads it without taking the mutex.
    std::atomic<int> calls{0};
};

StandInLogind::StandInLogind() : m_object(std::make_unique<Object>())
{
    m_thread.start();
}

StandInLogind::~StandInLogind()
{
    // Unregistered first, so that no new call is handed to the object while its thread is being
    // stopped. Without serve() there is no connection and nothing to undo.
    if (m_connection)
        m_connection->unregisterObject(QStringLiteral("/org/freedesktop/login1"), QDBusConnection::UnregisterTree);
    m_thread.quit();
    // The object is destroyed from this thread, which is only allowed once the thread it lives in
    // has ended.
    m_thread.wait();
    // The thread's last answers read the object under its lock; it goes now.
    handOverTo(&m_object->mutex);
}

bool StandInLogind::serve(const QDBusConnection &connection)
{
    m_connection = std::make_unique<QDBusConnection>(connection);
    // Registered while still on this thread: the connection gives the object
    // a child of its own, which then goes with it to the serving thread.
    const bool served = m_connection->registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), m_object.get(),
                                                            QDBusConnection::SubPath)
                        && m_connection->registerService(QStringLiteral("org.freedesktop.login1"));
    // Must be called from the thread the object belongs to now, so it cannot be left to the
    // worker.
    m_object->moveToThread(&m_thread);
    return served;
}

void StandInLogind::setRemote(const QVariant &remote)
{
    // Waits for an answer in progress; the new value holds from the next message on. The other
    // setters work the same way.
    SanitizedLocker<QMutex> lock(&m_object->mutex);
    m_object->remote = remote;
}

void StandInLogind::setState(const QString &state)
{
    SanitizedLocker<QMutex> lock(&m_object->mutex);
    m_object->state = state;
}

void StandInLogind::setKnowsThisProcess(bool knows)
{
    SanitizedLocker<QMutex> lock(&m_object->mutex);
    m_object->knowsThisProcess = knows;
}

void StandInLogind::setKnowsEveryProcess(bool knows)
{
    SanitizedLocker<QMutex> lock(&m_object->mutex);
    m_object->knowsEveryProcess = knows;
}

void StandInLogind::setSilent(bool silent)
{
    SanitizedLocker<QMutex> lock(&m_object->mutex);
    m_object->silent = silent;
}

int StandInLogind::calls() const
{
    return m_object->calls;
}

// Needs serve() to have been called, since there is no connection before that.
void StandInLogind::announceWake()
{
    QDBusMessage woke = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                   QStringLiteral("org.freedesktop.login1.Manager"),
                                                   QStringLiteral("PrepareForSleep"));
    woke << false;
    m_connection->send(woke);
}

} // namespace quill::test
