#include "platform/ProgramPresence.h"

#include "platform/Processes.h"

#include <QDBusConnection>

namespace quill::platform {

namespace {

const QString kServerPrefix = QStringLiteral("com.quillmere.pid");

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

QString PresenceObservers::observedProgramOf(qint64 pid) const
{
    for (const Entry &e : m_entries)
        if (processes().isProgram(pid, e.program))
            return e.program;
    return QString();
}

void PresenceObservers::appeared(qint64 pid)
{
    const QString program = observedProgramOf(pid);
    if (program.isEmpty())
        return;
    m_serving.insert(pid, program);
    tell(program, pid, true);
}

void PresenceObservers::vanished(qint64 pid)
{
    const QString program = m_serving.take(pid);
    if (!program.isEmpty())
        tell(program, pid, false);
}

void PresenceObservers::tell(const QString &program, qint64 pid, bool running)
{
    // An observer may add or remove observers; the copy is what was asked.
    const QList<Entry> entries = m_entries;
    for (const Entry &e : entries)
        if (e.program.compare(program, Qt::CaseInsensitive) == 0)
            e.observer(pid, running);
}

BusProgramPresence::BusProgramPresence(const QDBusConnection &connection)
{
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
    if (!oldOwner.isEmpty())
        vanished(pid);
    if (!newOwner.isEmpty())
        appeared(pid);
}

void TestProgramPresence::announce(const QString &program, qint64 pid, bool running)
{
    if (running) {
        m_announced.insert(pid, program);
        appeared(pid);
    } else {
        vanished(pid);
        m_announced.remove(pid);
    }
}

ProgramPresence &programPresence()
{
    if (g_service)
        return *g_service;
    static BusProgramPresence bus;
    return bus;
}

void setProgramPresence(ProgramPresence *service)
{
    g_service = service;
}

} // namespace quill::platform
