#pragma once
// The distributed notification centre on the session bus (wire):
// a signal at path /com/quillmere/DistributedNotifications, interface
// com.quillmere.DistributedNotifications, member Notification, arguments
// (s name, s object, a{sv} userInfo), text values as s and data as ay.

#include "platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>

class QDBusMessage;

namespace quill::platform {

class DBusNotificationCenter final : public QObject, public NotificationCenter
{
    Q_OBJECT
public:
    static const char *const kPath;
    static const char *const kInterface;
    static const char *const kMember;

    explicit DBusNotificationCenter(const QDBusConnection &connection = QDBusConnection::sessionBus());
    ~DBusNotificationCenter() override;

    using NotificationCenter::post;
    void post(const Notification &notification) override;
    int addObserver(const QString &name, const QString &object, Observer observer) override;
    void removeObserver(int id) override;

private slots:
    void onSignal(const QDBusMessage &message);

private:
    qint64 senderPid(const QString &uniqueName);

    QDBusConnection m_connection;
    // A unique bus name is never given to another connection, so its pid
    // is asked once.
    QHash<QString, qint64> m_senderPids;
    ObserverList m_observers;
    QSet<QString> m_names; // each name has its own match on the bus
};

} // namespace quill::platform
