#pragma once
// Every distributed notification on a bus, with the time it came; and the
// posting of one, as another program of the session would.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace quill::test {

class NotificationLog : public QObject
{
    Q_OBJECT
public:
    explicit NotificationLog(QDBusConnection connection) : m_connection(connection)
    {
        m_connection.connect(QString(), QStringLiteral("/com/quillmere/DistributedNotifications"),
                             QStringLiteral("com.quillmere.DistributedNotifications"), QStringLiteral("Notification"),
                             this, SLOT(onNotification(QString, QString, QVariantMap)));
        clock.start();
    }
    int count(const QString &name) const { return names.count(name); }

    // Posts `name` on the bus as a notification of another program.
    bool post(const QString &name)
    {
        QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/com/quillmere/DistributedNotifications"),
                                                          QStringLiteral("com.quillmere.DistributedNotifications"),
                                                          QStringLiteral("Notification"));
        message << name << QString() << QVariantMap();
        return m_connection.send(message);
    }

    QStringList names;
    QList<qint64> times;
    QElapsedTimer clock;

private slots:
    void onNotification(const QString &name, const QString &, const QVariantMap &)
    {
        names << name;
        times << clock.elapsed();
    }

private:
    QDBusConnection m_connection;
};

} // namespace quill::test
