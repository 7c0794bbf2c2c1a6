/*
 * Gives a test a tmpfs it can fill up, and finds a place where it may mount one. ownMounts() runs
 * the current test again through unshare, with a variable in the child's environment that makes
 * the same call there answer Here. The parent reads the child's gtest output and exit code to tell
 * a pass, a failure, a skip and a child that never reached the test apart. SmallFilesystem then
 * mounts in its constructor and detaches in its destructor.
 */
#include "support/SmallFilesystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quill::test {

namespace {

// Set only for the child; without it the child would start a child of its own, and so on without
// end.
const char kChildVariable[] = "QUILLMERE_OWN_MOUNTS_CHILD";

// The child's run of one test, its output and exit code.
struct ChildRun
{
    bool started = false; // the test began inside the namespace
    bool skipped = false; // and skipped there
    int code = -1;
    QByteArray output;
};

// What a test that skipped said about why: the lines between gtest's
// "Skipped" and its "[  SKIPPED ]".
QString skipReason(const QByteArray &output, const QString &test)
{
    const QByteArray begun = "[ RUN      ] " + test.toUtf8();
    // The 8 used below is the length of "Skipped" and its newline: from "Skipped", "no tmpfs", "[
    // SKIPPED ] A.b" on three lines the result is "no tmpfs".
    const int from = output.indexOf("Skipped\n", output.indexOf(begun));
    const int to = output.indexOf("[  SKIPPED ] " + test.toUtf8());
    if (from < 0 || to < from)
        return QStringLiteral("(no reason given)");
    return QString::fromUtf8(output.mid(from + 8, to - from - 8).trimmed());
}

// Blocks until the child has ended. When unshare cannot be started, `started` stays false and
// `output` holds the reason instead of test output.
ChildRun runInNamespace(const QString &unshare, const QString &test)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // One stream for both channels, so that unshare's own error message lands in `output` too,
    // where ownMounts() takes it as the reason.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare, {QStringLiteral("--map-root-user"), QStringLiteral("--mount"), QStringLiteral("--"),
                          QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + test});
    ChildRun run;
    if (!child.waitForStarted(10000)) {
        run.output = child.errorString().toUtf8();
        return run;
    }
    // The test's own time limit ends a child that hangs, with this process.
    child.waitForFinished(-1);
    run.output = child.readAll();
    // An exit code means nothing after a crash, so -1 stands in and counts as a failure.
    run.code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // gtest prints this line as the test begins, so it shows that unshare made the namespace and
    // started the program.
    run.started = run.output.contains("[ RUN      ] " + test.toUtf8());
    run.skipped = run.output.contains("[  SKIPPED ] " + test.toUtf8());
    return run;
}

} // namespace

bool mountsAreTheTestsOwn()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

OwnMounts ownMounts(QString &why)
{
    // Comes first, so that the child goes straight on to the test's body.
    if (qEnvironmentVariableIsSet(kChildVariable))
        return OwnMounts::Here;
    // Null outside a running test, so this may only be called from within one.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString test = QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (!unshare.isEmpty()) {
        const ChildRun run = runInNamespace(unshare, test);
        // Once the test began in the child its result counts, even a failure; the fallback below
        // is only for a child that never got that far.
        if (run.started) {
            std::fprintf(stderr, "%s", run.output.constData());
            if (run.code != 0) {
                ADD_FAILURE() << "the test failed in a mount namespace of its own (exit code " << run.code
                              << "); its output is above";
            } else if (run.skipped) {
                why = skipReason(run.output, test);
                return OwnMounts::SkippedInChild;
            }
            return OwnMounts::RanInChild;
        }
        why = QString::fromUtf8(run.output.trimmed());
    } else {
        why = QStringLiteral("util-linux's unshare is not installed");
    }
    // Root mounts where it runs, and the filesystem goes when the test ends.
    return ::geteuid() == 0 ? OwnMounts::Here : OwnMounts::Unavailable;
}

SmallFilesystem::SmallFilesystem(const QString &folder, qint64 bytes) : m_folder(folder)
{
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("cannot make ") + folder;
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    // A failure leaves m_mounted false and the reason in m_error; the constructor does not throw,
    // so a test has to ask mounted() before it relies on the limit.
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        != 0) {
        m_error = QStringLiteral("mounting a tmpfs on %1 failed: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
    m_filler = folder + QStringLiteral("/.filler");
}

SmallFilesystem::~SmallFilesystem()
{
    // MNT_DETACH takes the mount out of the tree at once, even when a file on it is still open; a
    // plain unmount would fail as busy.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallFilesystem::fill()
{
    // O_APPEND lets a second call go on at the end of a filler that is already there.
    const int fd = ::open(QFile::encodeName(m_filler).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Large pieces first, then smaller ones, down to a single byte.
    const std::vector<char> block(64 * 1024, 'f');
    bool full = false;
    // Goes 65536, 32768, ... 2, 1. A short write counts as progress and the same size is tried
    // again; an error moves on to the next smaller size. Only "no space left" for a single byte
    // proves the filesystem full.
    for (size_t size = block.size(); size > 0 && !full; size /= 2) {
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), size);
            if (n >= 0)
                continue;
            if (errno == EINTR)
                continue;
            full = errno == ENOSPC && size == 1;
            break;
        }
    }
    ::close(fd);
    return full;
}

void SmallFilesystem::release()
{
    // The space comes back at once because fill() closed its descriptor; an open one would keep
    // the blocks in use.
    QFile::remove(m_filler);
}

} // namespace quill::test
