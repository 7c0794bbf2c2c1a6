/*
 * Carries named notifications to observers, over the session bus or within one process. Both
 * centres keep their observers in an ObserverList, which does the matching. On the bus, post()
 * packs a notification into a D-Bus signal, and onSignal() checks an arriving one, unpacks it,
 * adds the sender's process id and hands it to the list. The local centre records each post and
 * goes straight to the list. notificationCenter() returns the centre last set, or the bus one when
 * none is.
 */
#include "platform/NotificationCenter.h"
#include "platform/DBusNotificationCenter.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDebug>

namespace quill::platform {

int ObserverList::add(const QString &name, const QString &object, NotificationCenter::Observer observer)
{
    int id = m_nextId++;
    m_entries.append(Entry{id, name, object, std::move(observer)});
    return id;
}

// Ids come from a rising counter, so the first match is the only one; an unknown or already
// removed id is ignored.
void ObserverList::remove(int id)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id) {
            m_entries.removeAt(i);
            return;
        }
    }
}

void ObserverList::deliver(const Notification &notification) const
{
    // An observer may add or remove observers while it runs. The copy keeps the loop valid, and as
    // QList shares its data until one side changes, it is normally cheap.
    const QList<Entry> entries = m_entries;
    for (const Entry &e : entries) {
        // An empty object in the entry matches any: an observer of ("A", "") gets "A" from every
        // object, one of ("A", "x") only when the object is "x".
        if (e.name == notification.name && (e.object.isEmpty() || e.object == notification.object))
            e.observer(notification);
    }
}

void LocalNotificationCenter::post(const Notification &notification)
{
    // Recorded before delivery, so an observer that looks at `posted` finds this notification, and
    // one that posts in turn adds its own after it.
    posted << notification;
    m_observers.deliver(notification);
}

int LocalNotificationCenter::addObserver(const QString &name, const QString &object, Observer observer)
{
    return m_observers.add(name, object, std::move(observer));
}

void LocalNotificationCenter::removeObserver(int id)
{
    m_observers.remove(id);
}

const char *const DBusNotificationCenter::kPath = "/com/quillmere/DistributedNotifications";
const char *const DBusNotificationCenter::kInterface = "com.quillmere.DistributedNotifications";
const char *const DBusNotificationCenter::kMember = "Notification";

DBusNotificationCenter::DBusNotificationCenter(const QDBusConnection &connection)
    : m_connection(connection)
{
}

DBusNotificationCenter::~DBusNotificationCenter()
{
    // The arguments must equal those of the connect() in addObserver(), since QtDBus finds the
    // connection to drop by comparing them.
    for (const QString &name : qAsConst(m_names)) {
        m_connection.disconnect(QString(), QLatin1String(kPath), QLatin1String(kInterface), QLatin1String(kMember),
                                QStringList{name}, QString(), this, SLOT(onSignal(QDBusMessage)));
    }
}

void DBusNotificationCenter::post(const Notification &notification)
{
    QVariantMap info;
    for (auto it = notification.userInfo.cbegin(); it != notification.userInfo.cend(); ++it) {
        const QVariant &v = it.value();
        if (v.userType() == QMetaType::QByteArray || v.userType() == QMetaType::QString) {
            info.insert(it.key(), v);
        } else {
            // Only text and data cross; anything else travels as its text.
            qWarning("Notification %s: value of %s sent as text", qUtf8Printable(notification.name),
                     qUtf8Printable(it.key()));
            info.insert(it.key(), v.toString());
        }
    }
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(kPath), QLatin1String(kInterface),
                                                     QLatin1String(kMember));
    // The map goes in as one argument; with the two strings it gives the signature ssa{sv} that
    // onSignal() insists on.
    signal << notification.name << notification.object << QVariant::fromValue(info);
    // Success means that the message was queued, not that any program received it.
    if (!m_connection.send(signal))
        qWarning("Could not post notification %s", qUtf8Printable(notification.name));
}

int DBusNotificationCenter::addObserver(const QString &name, const QString &object, Observer observer)
{
    // The bus delivers only the names observed here: a program that posts a
    // notification per pen report is not handed its own posts back.
    if (!m_names.contains(name)) {
        // An empty service accepts any sender, and QStringList{name} matches the signal's first
        // argument, which is where post() puts the name.
        if (m_connection.connect(QString(), QLatin1String(kPath), QLatin1String(kInterface), QLatin1String(kMember),
                                 QStringList{name}, QString(), this, SLOT(onSignal(QDBusMessage))))
            m_names.insert(name);
        else
            qWarning("Could not observe notifications %s on the session bus", qUtf8Printable(name));
    }
    // Added even when the bus connection failed, so the caller still gets an id. The name is then
    // not in m_names, and the next addObserver() for it tries again; if that works, this observer
    // is served too.
    return m_observers.add(name, object, std::move(observer));
}

void DBusNotificationCenter::removeObserver(int id)
{
    // The bus subscription for the name stays until the destructor; signals without a matching
    // observer end in deliver().
    m_observers.remove(id);
}

void DBusNotificationCenter::onSignal(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    // Checked before anything is read, as the code below indexes three arguments.
    if (message.signature() != QLatin1String("ssa{sv}") || args.size() != 3) {
        qWarning("Ignoring a notification with arguments (%s)", qUtf8Printable(message.signature()));
        return;
    }
    Notification n;
    n.name = args[0].toString();
    n.object = args[1].toString();
    // A nested map arrives as a QDBusArgument still to be unpacked, which qdbus_cast does.
    const QVariantMap raw = qdbus_cast<QVariantMap>(args[2]);
    for (auto it = raw.cbegin(); it != raw.cend(); ++it) {
        const QVariant &v = it.value();
        // A value of another type is dropped alone; the rest of the notification is still
        // delivered.
        if (v.userType() == QMetaType::QByteArray || v.userType() == QMetaType::QString)
            n.userInfo.insert(it.key(), v);
        else
            qWarning("Notification %s: ignoring %s of type %s", qUtf8Printable(n.name), qUtf8Printable(it.key()),
                     v.typeName());
    }
    n.senderPid = senderPid(message.service());
    m_observers.deliver(n);
}

// Asking the bus blocks for a round trip, so the answer is kept per sender, including 0 for a
// failed lookup. The bus does not reuse unique names while it runs, so an entry keeps meaning the
// same connection.
qint64 DBusNotificationCenter::senderPid(const QString &uniqueName)
{
    if (uniqueName.isEmpty())
        return 0;
    auto known = m_senderPids.constFind(uniqueName);
    if (known != m_senderPids.constEnd())
        return known.value();
    qint64 value = 0;
    if (QDBusConnectionInterface *bus = m_connection.interface()) {
        const QDBusReply<uint> pid = bus->servicePid(uniqueName);
        if (pid.isValid())
            value = pid.value();
    }
    if (!value)
        qWarning("Notification sender %s: its process is unknown", qUtf8Printable(uniqueName));
    // Bounds the cache: it is emptied whole once it holds more than 4096 senders, and later
    // signals fill it again.
    if (m_senderPids.size() > 4096)
        m_senderPids.clear();
    m_senderPids.insert(uniqueName, value);
    return value;
}

namespace {
NotificationCenter *g_center = nullptr;
}

NotificationCenter &notificationCenter()
{
    // Never destroyed: the bus connection must outlive every static that
    // might still post while the program ends.
    static auto *busCenter = new DBusNotificationCenter;
    return g_center ? *g_center : *busCenter;
}

void setNotificationCenter(NotificationCenter *center)
{
    // The pointer is not owned: the centre must outlive its use here, or be replaced before it is
    // destroyed.
    g_center = center;
}

} // namespace quill::platform
