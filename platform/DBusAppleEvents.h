#pragma once
// Apple Events on the session bus (wire): a serving program owns the bus name
// com.quillmere.pid<PID> and exports /com/quillmere/AppleEvents, interface
// com.quillmere.AppleEvents, method Send(s eventClass, s eventId,
// a{sv} parameters) -> a{sv} reply, every value ay.

#include "platform/AppleEvents.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <optional>

#include <sys/types.h>

namespace quill::platform {

class Processes;

struct AppleEventWire
{
    static const char *const kPath;
    static const char *const kInterface;
    static const char *const kMethod;
    static QString busName(qint64 pid); // com.quillmere.pid<PID>
};

class DBusAppleEventServer final : public QDBusVirtualObject, public AppleEventServer
{
    Q_OBJECT
public:
    explicit DBusAppleEventServer(const QDBusConnection &connection = QDBusConnection::sessionBus());
    ~DBusAppleEventServer() override;

    bool start() override;
    void stop() override;
    void flush() override;

    // Only callers of this user are served (the bus daemon tells the caller's
    // uid); tests may name another uid to see a caller refused.
    void setAllowedUid(uid_t uid) { m_allowedUid = uid; }
    // The bus name it serves under (empty until started).
    QString serviceName() const { return m_service; }

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    void answer(const QDBusConnection &connection, const QDBusMessage &message, std::optional<uint> uid);

    QDBusConnection m_connection;
    QString m_service;
    uid_t m_allowedUid;
    bool m_registered = false;
};

class DBusAppleEventClient final : public AppleEventClient
{
public:
    // `processEventsWhileWaiting`: run the caller's event loop while waiting
    // (needed only when the server lives in the same process).
    explicit DBusAppleEventClient(const QDBusConnection &connection = QDBusConnection::sessionBus(),
                                  bool processEventsWhileWaiting = false);

    AppleEventReply send(const QString &processName, const AppleEvent &event, int timeoutMs = 5000) override;
    // One connection keeps its messages in order, so these reach the server
    // in order with the events send() waits for.
    void sendAsync(const QString &processName, const AppleEvent &event, int timeoutMs, QObject *context,
                   ReplyHandler done) override;
    AppleEventReply sendToPid(qint64 pid, const AppleEvent &event, int timeoutMs = 5000);

private:
    QDBusConnection m_connection;
    bool m_processEvents;
};

} // namespace quill::platform
