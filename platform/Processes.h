#pragma once
// Finding, starting and ending the system's programs (the Process Manager and
// Launch Services of the design).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quill::platform {

struct ProcessInfo
{
    qint64 pid = 0;
    QString name; // the file name of its executable
};

class Processes
{
public:
    virtual ~Processes() = default;

    // The processes of this login session, this one included.
    virtual QList<ProcessInfo> list() const = 0;
    // Starts a program by argument vector (no shell), detached; its pid, or 0
    // when it could not be started.
    virtual qint64 startDetached(const QString &program, const QStringList &arguments) = 0;
    // The same in `workingDirectory`. A double that has no use for the
    // folder may leave this one as it is.
    virtual qint64 startDetachedIn(const QString &program, const QStringList &arguments,
                                   const QString &workingDirectory)
    {
        Q_UNUSED(workingDirectory);
        return startDetached(program, arguments);
    }
    // Starts a program and waits for it; its exit status, or -1 when it could
    // not be started, crashed or outlived `timeoutMs` (-1: no limit).
    virtual int startAndWait(const QString &program, const QStringList &arguments, int timeoutMs = -1) = 0;
    // The same, with what it writes to its standard output in `output` (its
    // errors go to ours).
    virtual int startAndRead(const QString &program, const QStringList &arguments, int timeoutMs, QByteArray *output)
    {
        output->clear();
        return startAndWait(program, arguments, timeoutMs);
    }
    // Ends a process: asks it to end, or kills it when `force` is set.
    virtual bool end(qint64 pid, bool force) = 0;
    // end(), said first in one log line naming the program and `why`: a
    // program killed cannot say it itself. This process says it as its own
    // end (platform/ProgramEnd.h).
    bool endBecause(qint64 pid, bool force, const char *why);
    // The pid of the calling process.
    virtual qint64 selfPid() const = 0;
    // The name of the process `pid`; empty when there is none.
    virtual QString nameOfPid(qint64 pid) const;
    // The absolute path of the executable the process `pid` runs; empty when
    // it cannot be read.
    virtual QString executablePath(qint64 pid) const
    {
        Q_UNUSED(pid);
        return QString();
    }
    // Whether process `pid` runs this installation's program `name`: the
    // file name of its executable equals `name` without regard to case, and
    // (on Linux) the executable lies under the install root. Answered from
    // a cache by pid while the process lives.
    virtual bool isProgram(qint64 pid, const QString &name) const;

    // The other processes of the session whose name equals `name` without
    // regard to case, in the order the list gives them.
    QList<ProcessInfo> findByName(const QString &name) const;
    int countByName(const QString &name) const { return findByName(name).size(); }
};

// The processes from /proc.
//
// "This login session" on Linux: the processes of this user that share this
// process's session bus, that is whose DBUS_SESSION_BUS_ADDRESS (read from
// /proc/<pid>/environ) equals ours; when ours is unset, every process of the
// user. The programs meet on that bus, so a program on another bus (another
// login, a test's private bus) is no peer and is not counted. Zombies and
// processes without a readable executable or command line are left out.
class LinuxProcesses final : public Processes
{
public:
    QList<ProcessInfo> list() const override;
    qint64 startDetached(const QString &program, const QStringList &arguments) override
    {
        return startDetachedIn(program, arguments, QString());
    }
    qint64 startDetachedIn(const QString &program, const QStringList &arguments,
                           const QString &workingDirectory) override;
    int startAndWait(const QString &program, const QStringList &arguments, int timeoutMs = -1) override;
    int startAndRead(const QString &program, const QStringList &arguments, int timeoutMs, QByteArray *output) override;
    bool end(qint64 pid, bool force) override;
    qint64 selfPid() const override;
    QString nameOfPid(qint64 pid) const override { return processName(pid); }
    QString executablePath(qint64 pid) const override;
    bool isProgram(qint64 pid, const QString &name) const override;

    // A process's name: the file name of /proc/<pid>/exe, else argv[0] of
    // its command line (never "comm", which the kernel cuts at 15 characters).
    static QString processName(qint64 pid);
};

// A process table a test fills; starts and ends are recorded, not carried out.
class TestProcesses final : public Processes
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        bool waited = false;
        QString workingDirectory;
    };

    QList<ProcessInfo> running;
    QList<Start> starts;
    QList<QPair<qint64, bool>> ends; // pid, force
    int exitStatus = 0;              // what startAndWait answers
    QByteArray output;               // what startAndRead's program prints

    QHash<qint64, QString> executables; // what executablePath answers

    QList<ProcessInfo> list() const override { return running; }
    QString executablePath(qint64 pid) const override { return executables.value(pid); }
    qint64 startDetached(const QString &program, const QStringList &arguments) override
    {
        return startDetachedIn(program, arguments, QString());
    }
    qint64 startDetachedIn(const QString &program, const QStringList &arguments,
                           const QString &workingDirectory) override;
    int startAndWait(const QString &program, const QStringList &arguments, int timeoutMs = -1) override;
    int startAndRead(const QString &program, const QStringList &arguments, int timeoutMs, QByteArray *out) override
    {
        *out = output;
        return startAndWait(program, arguments, timeoutMs);
    }
    bool end(qint64 pid, bool force) override;
    qint64 selfPid() const override { return 1; }

private:
    qint64 m_nextPid = 5000;
};

// The process service the program uses; the /proc one unless a test set another.
Processes &processes();
void setProcesses(Processes *service); // nullptr restores the /proc one

} // namespace quill::platform
