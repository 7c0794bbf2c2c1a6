/*
 * Finds, starts and ends processes. The lookups by name and pid at the top work on whatever list()
 * returns, so they see no more than the service in use shows. On Linux that list is read from
 * /proc and narrowed to live processes of this user, on this program's session bus where one is
 * set. The test service starts and signals nothing: it records the requests and keeps its own list
 * of running entries. Callers reach a service through processes(), which gives the Linux one
 * unless setProcesses() has put another in its place.
 */
#include "platform/Processes.h"

#include "platform/Paths.h"
#include "platform/ProgramEnd.h"

#include <QDir>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <vector>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::platform {

QList<ProcessInfo> Processes::findByName(const QString &name) const
{
    QList<ProcessInfo> found;
    const qint64 self = selfPid();
    for (const ProcessInfo &p : list()) {
        // This program's own pid is left out, so a program that looks for others of its name does
        // not find itself. The result keeps the order of list().
        if (p.pid != self && p.name.compare(name, Qt::CaseInsensitive) == 0)
            found << p;
    }
    return found;
}

QString Processes::nameOfPid(qint64 pid) const
{
    for (const ProcessInfo &p : list()) {
        if (p.pid == pid)
            return p.name;
    }
    return QString();
}

bool Processes::endBecause(qint64 pid, bool force, const char *why)
{
    if (pid == selfPid()) {
        logEnding(why);
    } else {
        // The name is looked up before the signal goes out, as an ended process drops out of
        // list(). A pid that list() leaves out is logged as "a program".
        const QString name = nameOfPid(pid);
        qWarning("Ending %s (process %lld) with %s: %s", qUtf8Printable(name.isEmpty() ? QStringLiteral("a program") : name),
                 pid, force ? "SIGKILL" : "SIGTERM", why);
    }
    return end(pid, force);
}

bool Processes::isProgram(qint64 pid, const QString &name) const
{
    return pid > 0 && nameOfPid(pid).compare(name, Qt::CaseInsensitive) == 0;
}

namespace {

QByteArray readProcFile(qint64 pid, const char *what)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool isZombie(qint64 pid)
{
    // The state follows the last ')' of the stat line (the name may hold one).
    QByteArray stat = readProcFile(pid, "stat");
    int close = stat.lastIndexOf(')');
    // For "42 (a) b) Z" the last ')' is at index 8 and the state at 10. A stat file that is empty
    // or cut short counts as a zombie too, so a process that vanished meanwhile is dropped from
    // the list.
    return close < 0 || close + 2 >= stat.size() || stat.at(close + 2) == 'Z' || stat.at(close + 2) == 'X';
}

// The session bus a process was started with; null when its environment
// cannot be read, empty when it has none.
QByteArray busAddressOf(qint64 pid, bool *readable)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    *readable = file.open(QIODevice::ReadOnly);
    if (!*readable)
        return {};
    static const QByteArray key("DBUS_SESSION_BUS_ADDRESS=");
    for (const QByteArray &entry : file.readAll().split('\0')) {
        // The key holds the '=', so a variable whose name merely begins the same does not match,
        // and what follows the key is the bare address.
        if (entry.startsWith(key))
            return entry.mid(key.size());
    }
    return QByteArray("");
}

} // namespace

namespace {

// A program whose file was replaced or removed while it runs still has its path.
QString executableOf(qint64 pid)
{
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    static const QString deleted = QStringLiteral(" (deleted)");
    if (exe.endsWith(deleted))
        exe.chop(deleted.size());
    return exe;
}

} // namespace

QString LinuxProcesses::executablePath(qint64 pid) const
{
    return executableOf(pid);
}

QString LinuxProcesses::processName(qint64 pid)
{
    const QString exe = executableOf(pid);
    if (!exe.isEmpty())
        return QFileInfo(exe).fileName();
    // Without a readable exe link, the first argument stands in, up to the first null byte. An
    // empty command line gives an empty name, and list() skips such a process.
    QByteArray cmdline = readProcFile(pid, "cmdline");
    int end = cmdline.indexOf('\0');
    QByteArray argv0 = end < 0 ? cmdline : cmdline.left(end);
    return QFileInfo(QString::fromLocal8Bit(argv0)).fileName();
}

namespace {

// What a pid ran when it was looked at. The /proc entry's inode and change
// time tell a later process that took the same pid from the one cached.
struct KnownProcess
{
    ino_t inode = 0;
    struct timespec changed = {};
    QString executable;
};

bool procEntry(qint64 pid, struct stat &info)
{
    char path[32];
    // At most 6 characters of "/proc/", 20 of a 64-bit number with its sign and the closing null:
    // 27 of the 32 bytes.
    std::snprintf(path, sizeof path, "/proc/%lld", static_cast<long long>(pid));
    return ::stat(path, &info) == 0;
}

} // namespace

// Looks at the one /proc entry instead of walking list(), and keeps the path found for the next
// call about the same process.
bool LinuxProcesses::isProgram(qint64 pid, const QString &name) const
{
    static QMutex lock;
    static QHash<qint64, KnownProcess> known;
    struct stat info;
    if (pid <= 0 || !procEntry(pid, info))
        return false;
    QString executable;
    {
        // The lock covers the lookup but not the reading of the link below. Two threads may
        // therefore resolve the same pid at once, and the later insert replaces the earlier.
        QMutexLocker locker(&lock);
        auto it = known.constFind(pid);
        if (it != known.constEnd() && it->inode == info.st_ino && it->changed.tv_sec == info.st_ctim.tv_sec &&
            it->changed.tv_nsec == info.st_ctim.tv_nsec)
            executable = it->executable;
    }
    if (executable.isNull()) {
        // The executable itself, never the command line a process may set.
        executable = executableOf(pid);
        // Null means "not cached" above. A path that could not be read is stored as empty but not
        // null, or it would be read again at each call.
        if (executable.isNull())
            executable = QLatin1String("");
        QMutexLocker locker(&lock);
        // Entries of ended processes are not removed one by one. The check comes before the
        // insert, so the table reaches 257 entries at most and then starts over.
        if (known.size() > 256)
            known.clear();
        known.insert(pid, KnownProcess{info.st_ino, info.st_ctim, executable});
    }
    if (QFileInfo(executable).fileName().compare(name, Qt::CaseInsensitive) != 0)
        return false;
    // An installed program trusts only its own installation's programs. One
    // run from elsewhere (a build tree) has no installation to compare with.
    const QString root = installRoot() + QLatin1Char('/');
    static const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // The slash at the end of the root keeps a neighbour out: with the root /opt/app, a program in
    // /opt/app2 does not match.
    return executable.startsWith(root) || !self.startsWith(root);
}

QList<ProcessInfo> LinuxProcesses::list() const
{
    const uid_t uid = getuid();
    const QByteArray ourBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    QList<ProcessInfo> result;
    // In the order the processes were started, as far as pids tell it, so
    // that "the first process of a name" is the oldest one.
    std::vector<qint64> pids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (isNumber)
            pids.push_back(pid);
    }
    // The folder listing is sorted as text, where 1000 comes before 999; this puts the pids in
    // numeric order.
    std::sort(pids.begin(), pids.end());
    for (const qint64 pid : pids) {
        const QByteArray entry = QByteArray::number(pid);
        struct stat info;
        // A process that ended since the folder was listed fails here and is passed over, like one
        // of another user.
        if (::stat(QByteArray("/proc/" + entry).constData(), &info) != 0 || info.st_uid != uid)
            continue;
        if (isZombie(pid))
            continue;
        if (!ourBus.isEmpty()) {
            bool readable = false;
            // The call fills in `readable` before the right side of || reads it. With no bus
            // address of our own, this check is skipped and the user's processes on any bus are
            // listed.
            if (busAddressOf(pid, &readable) != ourBus || !readable)
                continue;
        }
        QString name = processName(pid);
        if (name.isEmpty())
            continue;
        result << ProcessInfo{pid, name};
    }
    return result;
}

qint64 LinuxProcesses::startDetachedIn(const QString &program, const QStringList &arguments,
                                       const QString &workingDirectory)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, workingDirectory, &pid)) {
        qWarning("Could not start %s", qUtf8Printable(program));
        // 0 stands for a failed start; end() and isProgram() turn such a pid down.
        return 0;
    }
    return pid;
}

namespace {

// Runs a program to its end; its standard output into `output` where one is
// given, else to ours.
int runToEnd(const QString &program, const QStringList &arguments, int timeoutMs, QByteArray *output)
{
    QProcess process;
    process.setProcessChannelMode(output ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        qWarning("Could not start %s", qUtf8Printable(program));
        return -1;
    }
    if (!process.waitForFinished(timeoutMs)) {
        qWarning("%s did not finish in time", qUtf8Printable(program));
        process.kill();
        // Gives the killed program up to a second to be gone before the QProcess is destroyed.
        process.waitForFinished(1000);
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    // A program ended by a signal gives -1, as a failed start and a timeout do. Exit codes run
    // from 0 to 255, so the two cannot be confused.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

int LinuxProcesses::startAndWait(const QString &program, const QStringList &arguments, int timeoutMs)
{
    return runToEnd(program, arguments, timeoutMs, nullptr);
}

int LinuxProcesses::startAndRead(const QString &program, const QStringList &arguments, int timeoutMs,
                                 QByteArray *output)
{
    // Cleared first, because runToEnd leaves it untouched on a failed start or a timeout. `output`
    // must not be null.
    output->clear();
    return runToEnd(program, arguments, timeoutMs, output);
}

bool LinuxProcesses::end(qint64 pid, bool force)
{
    // kill() takes 0 as the caller's own process group, -1 as all processes it may signal, and
    // other negative numbers as a group.
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), force ? SIGKILL : SIGTERM) != 0) {
        qWarning("Could not end process %lld", static_cast<long long>(pid));
        return false;
    }
    // True means the signal was sent, not that the process is gone: a program may handle SIGTERM
    // and take its time.
    return true;
}

qint64 LinuxProcesses::selfPid() const
{
    return static_cast<qint64>(getpid());
}

qint64 TestProcesses::startDetachedIn(const QString &program, const QStringList &arguments,
                                      const QString &workingDirectory)
{
    starts << Start{program, arguments, false, workingDirectory};
    qint64 pid = m_nextPid++;
    running << ProcessInfo{pid, QFileInfo(program).fileName()};
    return pid;
}

int TestProcesses::startAndWait(const QString &program, const QStringList &arguments, int)
{
    // Adds nothing to `running`, as the program counts as finished on return. The exit status is
    // the one set beforehand, and the timeout is ignored.
    starts << Start{program, arguments, true, QString()};
    return exitStatus;
}

bool TestProcesses::end(qint64 pid, bool force)
{
    // Recorded before the search, so a request for a pid that is not running is kept as well,
    // though the answer is false.
    ends << qMakePair(pid, force);
    for (int i = 0; i < running.size(); ++i) {
        if (running[i].pid == pid) {
            running.removeAt(i);
            return true;
        }
    }
    return false;
}

namespace {
Processes *g_processes = nullptr;
}

Processes &processes()
{
    static LinuxProcesses linuxProcesses;
    return g_processes ? *g_processes : linuxProcesses;
}

void setProcesses(Processes *service)
{
    // The pointer is kept but never deleted here: the service must outlive its use. Null brings
    // the Linux service back.
    g_processes = service;
}

} // namespace quill::platform
