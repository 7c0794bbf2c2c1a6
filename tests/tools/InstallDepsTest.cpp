// scripts/install-deps.sh on a machine where packages are missing, run by a
// user who may not use sudo: it says what root must run and installs nothing.

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The ASSERT inside returns from this helper alone, so when a file can't be opened the calling
// test still runs on.
void writeTool(const QString &dir, const QString &name, const QByteArray &body)
{
    QFile f(dir + QLatin1Char('/') + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    // The stub is started by name through PATH, which needs the execute bit.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(InstallDeps, AUserWithoutSudoGetsTheOneLineForRootAndNothingIsInstalled)
{
    QTemporaryDir bin;
    const QString called = bin.filePath(QStringLiteral("apt-get-called"));
    // Whatever arguments the script passes, this prints a user id other than root's 0.
    writeTool(bin.path(), QStringLiteral("id"), "echo 1000");
    writeTool(bin.path(), QStringLiteral("dpkg-query"), "exit 1"); // nothing is installed
    // The stub leaves a file behind as proof that it ran; the quotes keep a path with spaces in
    // one piece.
    writeTool(bin.path(), QStringLiteral("apt-get"), ": > '" + QFile::encodeName(called) + "'");
    // The script's only other tool; nothing else is on its path.
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QStringLiteral("grep")), bin.filePath(QStringLiteral("grep"))));

    struct Case {
        const char *name;
        bool sudoInstalled;
    } cases[] = {{"no sudo", false}, {"sudo refused", true}};
    // Both cases share one directory, so a sudo stub is removed before each case and written again
    // only where the case wants it.
    for (const Case &c : cases) {
        QFile::remove(bin.filePath(QStringLiteral("sudo")));
        if (c.sudoInstalled)
            writeTool(bin.path(), QStringLiteral("sudo"), "echo 'Sorry, user may not run sudo' >&2; exit 1");
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // PATH is replaced, not extended, so the machine's own sudo or apt-get can't be reached.
        // bash itself is looked up below with the test's unchanged PATH.
        env.insert(QStringLiteral("PATH"), bin.path());
        script.setProcessEnvironment(env);
        script.start(QStandardPaths::findExecutable(QStringLiteral("bash")),
                     {QStringLiteral(QUILLMERE_SOURCE_DIR "/scripts/install-deps.sh")});
        ASSERT_TRUE(script.waitForFinished(30000)) << c.name;
        const QString err = QString::fromUtf8(script.readAllStandardError());
        EXPECT_EQ(script.exitCode(), 1) << c.name;
        EXPECT_TRUE(err.contains(QStringLiteral("needs root"))) << c.name << ": " << err.toStdString();
        // Exactly one line may hold the command. The ASSERT must stay ahead of lines[0], which an
        // empty list doesn't have.
        const QStringList lines = err.split(QLatin1Char('\n')).filter(QStringLiteral("apt-get install"));
        ASSERT_EQ(lines.size(), 1) << c.name << ": " << err.toStdString();
        EXPECT_TRUE(lines[0].trimmed().startsWith(QStringLiteral("apt-get install --no-install-recommends build-essential")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("desktop-file-utils"))) << lines[0].toStdString();
        // The marker is not cleared between cases, so a call made in the first one fails the
        // second too.
        EXPECT_FALSE(QFile::exists(called)) << c.name;
    }
}
