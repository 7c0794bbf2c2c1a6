#include "platform/BusCallers.h"

#include "common/SanitizerLocks.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMutex>
#include <QPair>
#include <QThread>

#include <unistd.h>

namespace quill::platform {

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// Calls that wait for one connection's uid; past this a caller is refused
// rather than held in memory.
constexpr int kMaxWaiting = 65536;

// Each thread that serves calls has its own: its questions are answered,
// and its callers forgotten, on that thread. Made before main, so that it
// goes only after whatever a program ends at exit.
using CallersKey = QPair<QString, QThread *>;
QMutex g_allLock;
QHash<CallersKey, BusCallers *> g_all;

} // namespace

BusCallers &BusCallers::of(const QDBusConnection &bus)
{
    SanitizedLocker<QMutex> locker(&g_allLock);
    BusCallers *&callers = g_all[qMakePair(bus.name(), QThread::currentThread())];
    // A connection made again under the same name is another connection:
    // nothing known of the old one's callers holds for it.
    if (callers && callers->m_bus.baseService() != bus.baseService()) {
        callers->deleteLater();
        callers = nullptr;
    }
    if (!callers)
        callers = new BusCallers(bus);
    return *callers;
}

void BusCallers::forgetThread()
{
    QList<BusCallers *> gone;
    {
        SanitizedLocker<QMutex> locker(&g_allLock);
        for (auto it = g_all.begin(); it != g_all.end();) {
            if (it.key().second == QThread::currentThread()) {
                gone << it.value();
                it = g_all.erase(it);
            } else {
                ++it;
            }
        }
    }
    qDeleteAll(gone);
}

BusCallers::~BusCallers()
{
    SanitizedLocker<QMutex> locker(&g_allLock);
    const CallersKey key = qMakePair(m_bus.name(), thread());
    if (g_all.value(key) == this)
        g_all.remove(key);
}

BusCallers::BusCallers(const QDBusConnection &bus)
    : QObject(QCoreApplication::instance() && QCoreApplication::instance()->thread() == QThread::currentThread()
                  ? QCoreApplication::instance()
                  : nullptr),
      m_bus(bus)
{
    m_bus.connect(kBusService, kBusPath, kBusService, QStringLiteral("NameOwnerChanged"), this,
                  SLOT(nameOwnerChanged(QString, QString, QString)));
}

void BusCallers::whenKnown(const QString &sender, QObject *context, Decided decided)
{
    // Our own connection (a call made inside this process) needs no question.
    if (!sender.isEmpty() && sender == m_bus.baseService()) {
        decided(uint(::getuid()));
        return;
    }
    if (!sender.startsWith(QLatin1Char(':'))) {
        decided(std::nullopt);
        return;
    }
    Caller &caller = m_callers[sender];
    if (caller.uid && caller.waiting.isEmpty()) {
        decided(caller.uid);
        return;
    }
    if (caller.waiting.size() >= kMaxWaiting) {
        decided(std::nullopt);
        return;
    }
    caller.waiting.append({context, std::move(decided)});
    if (!caller.asking)
        ask(sender);
}

bool BusCallers::firstRefusal(const QString &sender)
{
    // Remembered only while the name is on the bus, so the memory is bounded
    // by the connections there are.
    if (!sender.startsWith(QLatin1Char(':')))
        return true;
    Caller &caller = m_callers[sender];
    const bool first = !caller.refusalSaid;
    caller.refusalSaid = true;
    return first;
}

void BusCallers::ask(const QString &sender)
{
    m_callers[sender].asking = true;
    QDBusMessage question =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("GetConnectionUnixUser"));
    question << sender;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(question, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sender](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        answered(sender, reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt);
    });
}

void BusCallers::answered(const QString &sender, std::optional<uint> uid)
{
    auto it = m_callers.find(sender);
    if (it == m_callers.end())
        return; // it left meanwhile; its calls have nobody to answer
    it->asking = false;
    it->uid = uid;
    const QList<Waiting> waiting = std::move(it->waiting);
    it->waiting.clear();
    for (const Waiting &w : waiting)
        if (w.context)
            w.decided(uid);
    // A caller the bus does not know is gone: nothing is kept for it.
    if (!uid)
        m_callers.remove(sender);
}

void BusCallers::nameOwnerChanged(const QString &name, const QString &, const QString &newOwner)
{
    if (newOwner.isEmpty() && name.startsWith(QLatin1Char(':')))
        m_callers.remove(name);
}

} // namespace quill::platform
