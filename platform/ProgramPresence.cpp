/*
 * Turns owner changes of per-process bus names into calls to the observers registered for a
 * program. A bus signal is reduced to a pid and the pid to an observed program; that pair stays in
 * m_serving, so an end can be told without asking a process that is already gone. addObserver
 * fills the same table from the names already on the bus. No lock guards any of this, g_service
 * included, so it all has to run on one thread.
 */
#include "platform/ProgramPresence.h"

#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <algorithm>

namespace quill::platform {

namespace {

const QString kServerPrefix = QStringLiteral("com.quillmere.pid");

// "com.quillmere.pid4711" gives 4711. The bare prefix, "com.quillmere.pidx" and
// "com.quillmere.pid0" give 0, which the callers take as "not such a name".
qint64 pidOfBusName(const QString &name)
{
    if (!name.startsWith(kServerPrefix))
        return 0;
    bool number = false;
    const qint64 pid = name.midRef(kServerPrefix.size()).toLongLong(&number);
    return number && pid > 0 ? pid : 0;
}

ProgramPresence *g_service = nullptr;

} // namespace

int PresenceObservers::addObserver(const QString &program, Observer observer)
{
    m_entries.append(Entry{m_nextId, program, std::move(observer)});
    // A program that served before anyone watched leaves like any other:
    // without this, a driver already running when the agent starts would
    // never be seen going, and its devices would stay listed.
    for (qint64 pid : servingNow())
        if (!m_serving.contains(pid) && runsProgram(pid, program))
            m_serving.insert(pid, program);
    return m_nextId++;
}

void PresenceObservers::removeObserver(int id)
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].id == id) {
            m_entries.removeAt(i);
            return;
        }
}

// The first match in order of registration wins, and the result is the observer's spelling of the
// name.
QString PresenceObservers::observedProgramOf(qint64 pid) const
{
    for (const Entry &e : m_entries)
        if (runsProgram(pid, e.program))
            return e.program;
    return QString();
}

bool PresenceObservers::runsProgram(qint64 pid, const QString &program) const
{
    return processes().isProgram(pid, program);
}

void PresenceObservers::appeared(qint64 pid)
{
    const QString program = observedProgramOf(pid);
    if (program.isEmpty())
        return;
    // A pid no observer cares about returned above and is not recorded, so its end is not told
    // either.
    m_serving.insert(pid, program);
    tell(program, pid, true);
}

void PresenceObservers::vanished(qint64 pid)
{
    // take() removes the pid before anyone is told, so a second end of the same pid finds an empty
    // name and tells nothing.
    const QString program = m_serving.take(pid);
    if (!program.isEmpty())
        tell(program, pid, false);
}

void PresenceObservers::tell(const QString &program, qint64 pid, bool running)
{
    // An observer may add or remove observers: those added meanwhile wait
    // for the next change, those removed meanwhile are not called.
    QList<int> ids;
    for (const Entry &e : m_entries)
        if (e.program.compare(program, Qt::CaseInsensitive) == 0)
            ids << e.id;
    for (int id : ids) {
        // Looked up anew for each id: the observer called before may have changed m_entries, which
        // would leave a kept iterator or index pointing wrong.
        auto it = std::find_if(m_entries.cbegin(), m_entries.cend(), [id](const Entry &e) { return e.id == id; });
        if (it == m_entries.cend())
            continue;
        const Observer observer = it->observer; // the call may remove its own entry
        observer(pid, running);
    }
}

BusProgramPresence::BusProgramPresence(const QDBusConnection &connection) : m_connection(connection)
{
    // connect() is not const, hence the copy; copies of a QDBusConnection share one connection.
    QDBusConnection bus = connection;
    if (!bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                     SLOT(nameOwnerChanged(QString, QString, QString))))
        qWarning("program presence: the session bus's name changes cannot be watched");
}

void BusProgramPresence::nameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
{
    const qint64 pid = pidOfBusName(name);
    if (!pid)
        return;
    // A name passed straight from one owner to another has both set and is told as an end, then a
    // start. A new name has only newOwner, a dropped one only oldOwner.
    if (!oldOwner.isEmpty())
        vanished(pid);
    if (!newOwner.isEmpty())
        appeared(pid);
}

QList<qint64> BusProgramPresence::servingNow() const
{
    QDBusConnectionInterface *bus = m_connection.interface();
    const QDBusReply<QStringList> names = bus ? bus->registeredServiceNames() : QDBusReply<QStringList>();
    if (!names.isValid()) {
        qWarning("program presence: the session bus's names cannot be listed; a program serving already is not "
                 "seen leaving");
        return {};
    }
    QList<qint64> pids;
    for (const QString &name : names.value())
        if (const qint64 pid = pidOfBusName(name))
            pids << pid;
    return pids;
}

bool TestProgramPresence::runsProgram(qint64 pid, const QString &program) const
{
    const auto it = m_announced.constFind(pid);
    return it != m_announced.constEnd() && it.value().compare(program, Qt::CaseInsensitive) == 0;
}

void TestProgramPresence::announce(const QString &program, qint64 pid, bool running)
{
    if (running) {
        // Recorded first, because appeared() asks runsProgram(), which answers from m_announced.
        m_announced.insert(pid, program);
        appeared(pid);
    } else {
        vanished(pid);
        m_announced.remove(pid);
    }
}

bool announcePresence(const QDBusConnection &connection)
{
    QDBusConnection bus = connection;
    // The name is not released here: the bus drops it when the connection closes, so a crash shows
    // to the others as well.
    const QString name = kServerPrefix + QString::number(QCoreApplication::applicationPid());
    if (bus.isConnected() && bus.registerService(name))
        return true;
    qWarning("program presence: %s cannot be owned on the session bus; the other programs do not see this one end",
             qUtf8Printable(name));
    return false;
}

ProgramPresence &programPresence()
{
    if (g_service)
        return *g_service;
    // Made by the first call that finds no service set, so a test that sets its own beforehand
    // does not touch the session bus here.
    static BusProgramPresence bus;
    return bus;
}

void setProgramPresence(ProgramPresence *service)
{
    // Only borrowed: the caller keeps the service alive until it sets another one or nullptr.
    g_service = service;
}

} // namespace quill::platform
