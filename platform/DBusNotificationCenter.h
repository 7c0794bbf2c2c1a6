#pragma once
// The distributed notification centre on the session bus (wire):
// a signal at path /com/quillmere/DistributedNotifications, interface
// com.quillmere.DistributedNotifications, member Notification, arguments
// (s name, s object, a{sv} userInfo), text values as s and data as ay.

#include "platform/NotificationCenter.h"

#include <QDBusConnection>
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
    QDBusConnection m_connection;
    ObserverList m_observers;
    QSet<QString> m_names; // each name has its own match on the bus
};

} // namespace quill::platform
