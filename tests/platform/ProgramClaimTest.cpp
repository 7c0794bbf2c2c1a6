// The claim one program of a kind holds in a session, between real
// processes: taken by the first, named to the next, freed by the kernel when
// the holder ends however it ends, and never taken through something that
// is no file of the user's.

#include "platform/ProgramClaim.h"
#include "support/CapturedLog.h"
#include "support/Spin.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quill;
using platform::ProgramClaim;

namespace {

// A second process that takes the claim on `path` with the same calls and
// keeps it until it is ended; raw calls only, as befits a forked child.
class OtherHolder
{
public:
    explicit OtherHolder(const QString &path)
    {
        const QByteArray file = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char took = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            if (::write(ready[1], &took, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char took = 'n';
        m_took = m_pid > 0 && ::read(ready[0], &took, 1) == 1 && took == 'y';
        ::close(ready[0]);
    }
    ~OtherHolder() { end(SIGKILL); }
    OtherHolder(const OtherHolder &) = delete;
    OtherHolder &operator=(const OtherHolder &) = delete;

    bool took() const { return m_took; }
    pid_t pid() const { return m_pid; }
    void end(int signal)
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGCONT);
        ::kill(m_pid, signal);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_took = false;
};

TEST(ProgramClaim, TheFirstTakesItTheNextLearnsWhoAndItIsFreeOnceTheHolderEnds)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/quillmere-launcher.lock");
    // However the holder ends, stopped first or not, the kernel frees the claim.
    const struct
    {
        const char *how;
        int signal;
        bool stoppedFirst;
    } endings[] = {{"ended by force", SIGKILL, false}, {"stopped, then ended by force", SIGKILL, true},
                   {"ends on request", SIGTERM, false}};
    for (const auto &e : endings) {
        SCOPED_TRACE(e.how);
        OtherHolder other(path);
        ASSERT_TRUE(other.took());
        if (e.stoppedFirst)
            ::kill(other.pid(), SIGSTOP);
        ProgramClaim claim(path);
        EXPECT_EQ(claim.tryTake(), ProgramClaim::State::HeldByOther);
        EXPECT_EQ(claim.holder(), qint64(other.pid()));
        other.end(e.signal);
        EXPECT_EQ(claim.tryTake(), ProgramClaim::State::Held);
        EXPECT_EQ(claim.holder(), qint64(::getpid()));
        // Held now: the next process is told this one holds it.
        OtherHolder next(path);
        EXPECT_FALSE(next.took());
    }
    // Given up when the claim goes.
    {
        ProgramClaim claim(path);
        ASSERT_EQ(claim.tryTake(), ProgramClaim::State::Held);
    }
    OtherHolder after(path);
    EXPECT_TRUE(after.took());
}

TEST(ProgramClaim, SomethingThatIsNoFileOfTheUsersIsNeverUsedNorWaitedOn)
{
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/elsewhere");
    const QString fifo = dir.path() + QStringLiteral("/fifo.lock");
    const QString link = dir.path() + QStringLiteral("/link.lock");
    const QString folder = dir.path() + QStringLiteral("/folder.lock");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    for (const QString &path : {fifo, link, folder, QString()}) {
        SCOPED_TRACE(path.toStdString());
        test::CapturedLog log;
        QElapsedTimer took;
        took.start();
        ProgramClaim claim(path);
        EXPECT_EQ(claim.tryTake(), ProgramClaim::State::Unavailable);
        EXPECT_EQ(claim.tryTake(), ProgramClaim::State::Unavailable);
        EXPECT_LT(took.elapsed(), 1000);
        EXPECT_EQ(log.lines.size(), 1) << log.lines.join('\n').toStdString(); // once, not at every try
    }
    EXPECT_FALSE(QFile::exists(target)) << "the link was followed";
}

TEST(ProgramClaim, EachSessionBusHasAClaimOfItsOwn)
{
    QTemporaryDir dir;
    const QString runtime = dir.path() + QStringLiteral("/run");
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const auto pathFor = [](const QByteArray &bus) {
        bus.isNull() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        return platform::sessionClaimPath(QStringLiteral("launcher"));
    };
    const QString first = pathFor("unix:path=/run/user/1000/bus");
    const QString again = pathFor("unix:path=/run/user/1000/bus");
    const QString second = pathFor("unix:path=/tmp/dbus-private,guid=1");
    const QString none = pathFor(QByteArray());
    oldBus.isNull() ? qunsetenv("DBUS_SESSION_BUS_ADDRESS") : qputenv("DBUS_SESSION_BUS_ADDRESS", oldBus);
    oldRuntime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", oldRuntime);

    EXPECT_TRUE(first.startsWith(runtime + QStringLiteral("/quillmere-launcher-"))) << first.toStdString();
    EXPECT_EQ(first, again);
    EXPECT_NE(first, second);
    EXPECT_EQ(none, runtime + QStringLiteral("/quillmere-launcher.lock"));
}

} // namespace
