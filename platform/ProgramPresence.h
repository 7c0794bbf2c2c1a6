#pragma once
// This installation's programs coming and going on the session bus. A
// program that serves events owns "com.quillmere.pid<PID>" while it runs,
// so the changes of that name's owner tell when a program starts serving and
// when it ends, however it ends. Observers are called on the main thread.

#include "platform/ServiceLifetime.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace quill::platform {

class ProgramPresence : public ServiceLifetime
{
public:
    // `running` true: the program's process `pid` now serves on the bus;
    // false: that process left it.
    using Observer = std::function<void(qint64 pid, bool running)>;

    virtual ~ProgramPresence() = default;
    // Calls `observer` for the program named `program` (its executable's
    // file name); returns an id for removeObserver (above 0). A process that
    // serves as that program already is not told as starting, but its end is.
    virtual int addObserver(const QString &program, Observer observer) = 0;
    // An observer removed while others are being told is not called after.
    virtual void removeObserver(int id) = 0;
};

// The bookkeeping both kinds share: who observes which program, and which
// pid was seen serving as which program.
class PresenceObservers : public ProgramPresence
{
public:
    int addObserver(const QString &program, Observer observer) override;
    void removeObserver(int id) override;

protected:
    // A bus name of the pid appeared (the process is asked what it runs) or
    // went (only a pid seen appearing as an observed program is told).
    void appeared(qint64 pid);
    void vanished(qint64 pid);
    // The process's program among the observed ones; empty when none.
    QString observedProgramOf(qint64 pid) const;
    // Whether process `pid` runs `program`.
    virtual bool runsProgram(qint64 pid, const QString &program) const;
    // The pids that serve on the bus at this moment.
    virtual QList<qint64> servingNow() const { return {}; }

private:
    void tell(const QString &program, qint64 pid, bool running);

    struct Entry
    {
        int id;
        QString program;
        Observer observer;
    };
    QList<Entry> m_entries;
    QHash<qint64, QString> m_serving;
    int m_nextId = 1;
};

// Watches NameOwnerChanged of the session bus.
class BusProgramPresence final : public QObject, public PresenceObservers
{
    Q_OBJECT
public:
    explicit BusProgramPresence(const QDBusConnection &connection = QDBusConnection::sessionBus());

protected:
    QList<qint64> servingNow() const override;

private slots:
    void nameOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    QDBusConnection m_connection;
};

// For tests: what the bus would say is told by the test.
class TestProgramPresence final : public PresenceObservers
{
public:
    // `program` started (running) or ended serving as process `pid`.
    void announce(const QString &program, qint64 pid, bool running);

protected:
    bool runsProgram(qint64 pid, const QString &program) const override;
    QList<qint64> servingNow() const override { return m_announced.keys(); }

private:
    QHash<qint64, QString> m_announced;
};

// Owns this process's name, "com.quillmere.pid<PID>", on `connection`, so
// that the others see the program come and go, for a program that serves no
// events of its own; false, with a log line, when the bus refuses it.
bool announcePresence(const QDBusConnection &connection = QDBusConnection::sessionBus());

// The service the program uses; the bus one unless a test set another.
ProgramPresence &programPresence();
void setProgramPresence(ProgramPresence *service); // nullptr restores the bus one

} // namespace quill::platform
