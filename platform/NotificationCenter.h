#pragma once
// The distributed notification centre: named notifications with an object
// text and a dictionary, between the programs of one session. Observers are
// called on the main thread.

#include "platform/ServiceLifetime.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace quill::platform {

// A notification. userInfo values are QString (text) or QByteArray (data);
// a notification without object or data has an empty object and map.
struct Notification
{
    QString name;
    QString object;
    QVariantMap userInfo;
    // The posting process as the bus daemon names it, set on arrival (a
    // poster cannot choose it); 0 when unknown. The local centre keeps what
    // the test gave.
    qint64 senderPid = 0;
};

class NotificationCenter : public ServiceLifetime
{
public:
    using Observer = std::function<void(const Notification &)>;

    virtual ~NotificationCenter() = default;
    virtual void post(const Notification &notification) = 0;
    // Calls `observer` for each notification of `name`; with a non-empty
    // `object`, only for those posted with that object. Returns an id for
    // removeObserver (above 0).
    virtual int addObserver(const QString &name, const QString &object, Observer observer) = 0;
    virtual void removeObserver(int id) = 0;

    void post(const QString &name, const QString &object, const QVariantMap &userInfo = {})
    {
        post(Notification{name, object, userInfo});
    }
};

// The observers' book-keeping shared by both centres.
class ObserverList
{
public:
    int add(const QString &name, const QString &object, NotificationCenter::Observer observer);
    void remove(int id);
    // Calls every observer that matches; observers added or removed meanwhile
    // take effect for the next notification.
    void deliver(const Notification &notification) const;

private:
    struct Entry
    {
        int id;
        QString name;
        QString object;
        NotificationCenter::Observer observer;
    };
    QList<Entry> m_entries;
    int m_nextId = 1;
};

// An in-process centre for tests: every post reaches this process's observers
// at once and is kept in `posted`.
class LocalNotificationCenter final : public NotificationCenter
{
public:
    using NotificationCenter::post;
    void post(const Notification &notification) override;
    int addObserver(const QString &name, const QString &object, Observer observer) override;
    void removeObserver(int id) override;

    QList<Notification> posted;

private:
    ObserverList m_observers;
};

// The centre the program uses: the session bus unless a test set another.
NotificationCenter &notificationCenter();
void setNotificationCenter(NotificationCenter *center); // nullptr restores the bus one

} // namespace quill::platform
