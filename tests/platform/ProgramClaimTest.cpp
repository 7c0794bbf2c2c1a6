// The claim one program of a kind holds in a session, between real
// processes: taken by the first, named to the next, freed by the kernel when
// the holder ends however it ends, never taken through something that is no
// file of the user's, and taken over from a link or a holder that may not
// hold it by exactly one start.

#include "platform/ProgramClaim.h"
#include "support/Bounds.h"
#include "support/CapturedLog.h"
#include "support/Spin.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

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
    const QString fifo = dir.path() + QStringLiteral("/fifo.lock");
    const QString folder = dir.path() + QStringLiteral("/folder.lock");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    for (const QString &path : {fifo, folder, QString()}) {
        SCOPED_TRACE(path.toStdString());
        test::CapturedLog log;
        ProgramClaim claim(path);
        // Tried on a thread of its own: a try that waits for a writer at the
        // fifo is seen to wait, and a writer then lets it go.
        std::promise<std::pair<ProgramClaim::State, ProgramClaim::State>> tries;
        std::future<std::pair<ProgramClaim::State, ProgramClaim::State>> tried = tries.get_future();
        std::thread trying([&] {
            const ProgramClaim::State first = claim.tryTake();
            tries.set_value({first, claim.tryTake()});
        });
        const bool returned =
            tried.wait_for(std::chrono::milliseconds(test::atOnceOrNeverMs())) == std::future_status::ready;
        EXPECT_TRUE(returned) << "a try waited";
        if (!returned) {
            const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            tried.wait();
            ::close(writer);
        }
        trying.join();
        EXPECT_EQ(tried.get(), std::make_pair(ProgramClaim::State::Unavailable, ProgramClaim::State::Unavailable));
        EXPECT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString(); // once, not at every try
    }
}

// A link at the claim's name is never followed: a file of the claim's own
// takes its place, said once, and the next process finds it held. So does a
// holder the claim is told may not hold it; the process that held it keeps
// its lock on a file that is no claim any more.
TEST(ProgramClaim, ALinkOrAHolderThatMayNotHoldItGivesWayToAFileOfItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/quillmere-launcher.lock");
    const QString target = dir.path() + QStringLiteral("/elsewhere");
    const struct
    {
        const char *what;
        bool link, foreignHolder;
        const char *said;
    } rows[] = {
        {"a link to a file that does not exist", true, false, "was a link (to "},
        {"a holder that may not hold it", false, true, nullptr},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        QFile::remove(path);
        if (r.link) {
            ASSERT_TRUE(QFile::link(target, path));
        }
        std::unique_ptr<OtherHolder> foreign;
        if (r.foreignHolder) {
            foreign = std::make_unique<OtherHolder>(path);
            ASSERT_TRUE(foreign->took());
        }
        const qint64 refused = foreign ? foreign->pid() : -1;
        QList<qint64> asked;
        test::CapturedLog log;
        ProgramClaim claim(path, [&](qint64 pid) {
            asked << pid;
            return pid != refused;
        });
        EXPECT_EQ(claim.tryTake(), ProgramClaim::State::Held);
        EXPECT_EQ(claim.holder(), qint64(::getpid()));
        EXPECT_EQ(asked, foreign ? QList<qint64>{refused} : QList<qint64>{});
        EXPECT_EQ(log.lines().filter(QStringLiteral("was a link")).size(), r.said ? 1 : 0)
            << log.lines().join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(target)) << "the link was followed";
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        // Held: the next process cannot take it.
        OtherHolder next(path);
        EXPECT_FALSE(next.took());
    }
}

// A program's own claim: a holder that runs this process's own executable
// (a fork of the test) keeps it, said nothing; a holder running another
// executable gives way, said once, naming the program.
TEST(ProgramClaim, OnlyAProcessOfThisProgramsOwnExecutableKeepsItsOwnClaim)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/quillmere-agent.lock");
    const struct
    {
        const char *what;
        bool sameExecutable;
    } rows[] = {
        {"a process of this executable", true},
        {"a process of another executable", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        QFile::remove(path);
        std::unique_ptr<OtherHolder> same;
        QProcess other;
        qint64 holder = 0;
        if (r.sameExecutable) {
            same = std::make_unique<OtherHolder>(path);
            ASSERT_TRUE(same->took());
            holder = same->pid();
        } else {
            other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            other.start(QStringLiteral(QUILLMERE_TEST_CLAIMTAKER), {path});
            ASSERT_TRUE(test::spinUntil([&] { return other.canReadLine(); }, 60000));
            ASSERT_EQ(other.readLine().trimmed(), QByteArray("ready"));
            other.write("\n");
            ASSERT_TRUE(test::spinUntil([&] { return other.canReadLine(); }, 60000));
            ASSERT_EQ(other.readLine().trimmed(), QByteArray("held"));
            holder = other.processId();
        }
        test::CapturedLog log;
        ProgramClaim claim(path, platform::runsThisProgram(QStringLiteral("agent"), path));
        const ProgramClaim::State state = claim.tryTake();
        EXPECT_EQ(state, r.sameExecutable ? ProgramClaim::State::HeldByOther : ProgramClaim::State::Held);
        EXPECT_EQ(claim.holder(), r.sameExecutable ? holder : qint64(::getpid()));
        const QStringList said = log.lines().filter(QStringLiteral("which is not this agent"));
        EXPECT_EQ(said.size(), r.sameExecutable ? 0 : 1) << log.lines().join('\n').toStdString();
        if (!said.isEmpty()) {
            EXPECT_TRUE(said.front().contains(QStringLiteral("process %1 (").arg(holder))) << said.front().toStdString();
        }
        other.closeWriteChannel();
        other.waitForFinished(5000);
    }
}

// Starts that find the claim at the same moment, as a double-click makes
// them: exactly one holds it, however its name stood, and every other is
// told that one.
TEST(ProgramClaim, StartsAtTheSameMomentNeverBothHoldIt)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/quillmere-launcher.lock");
    enum class Before { Nothing, Link, ForeignHolder };
    const struct
    {
        const char *what;
        Before before;
    } rows[] = {
        {"nothing at its name", Before::Nothing},
        {"a link at its name", Before::Link},
        {"held by a process that may not hold it", Before::ForeignHolder},
    };
    constexpr int kStarts = 6;
    constexpr int kRounds = 10;
    for (const auto &r : rows) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << r.what << ", round " << round);
            QFile::remove(path);
            if (r.before == Before::Link) {
                ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/elsewhere"), path));
            }
            std::unique_ptr<OtherHolder> foreign;
            if (r.before == Before::ForeignHolder) {
                foreign = std::make_unique<OtherHolder>(path);
                ASSERT_TRUE(foreign->took());
            }
            const QString refused = QString::number(foreign ? foreign->pid() : -1);
            std::vector<std::unique_ptr<QProcess>> starts;
            for (int i = 0; i < kStarts; ++i) {
                starts.push_back(std::make_unique<QProcess>());
                starts.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                starts.back()->start(QStringLiteral(QUILLMERE_TEST_CLAIMTAKER), {path, refused});
            }
            for (const auto &p : starts)
                ASSERT_TRUE(test::spinUntil([&] { return p->canReadLine(); }, 60000));
            for (const auto &p : starts) {
                ASSERT_EQ(p->readLine().trimmed(), QByteArray("ready"));
                p->write("\n");
            }
            QList<QByteArray> said;
            qint64 holder = 0;
            for (const auto &p : starts) {
                ASSERT_TRUE(test::spinUntil([&] { return p->canReadLine(); }, 60000));
                said << p->readLine().trimmed();
                if (said.back() == "held")
                    holder = p->processId();
            }
            EXPECT_EQ(said.count("held"), 1) << said.join(' ').constData();
            EXPECT_EQ(said.count("other " + QByteArray::number(holder)), kStarts - 1) << said.join(' ').constData();
            for (const auto &p : starts) {
                p->closeWriteChannel();
                p->waitForFinished(5000);
            }
        }
    }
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
