// Applications chosen as a Linux user has them: desktop entries read for
// their program, executables taken as they are, anything else refused.

#include "platform/DesktopEntries.h"
#include "platform/KeyNames.h"
#include "platform/Opener.h"
#include "platform/Processes.h"
#include "platform/SystemInfo.h"
#include "support/CapturedLog.h"
#include "support/TempEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quill;

namespace {

// Writes small desktop entries and stub programs into a temporary folder, puts that folder's bin
// first in PATH and checks what openPath, chosenApplication and desktopEntryExecutable make of
// them. Entry texts in the tables hold the placeholder BIN, swapped for the real folder just
// before an entry is written. One test installs a recorder with setProcesses and compares argument
// vectors; the next goes without it and lets a script really run. The remaining tests cover the
// application folders and the names of the system and its keys. PATH and XDG_DATA_HOME belong to
// the whole process, so a test that changes one puts it back.
void write(const QString &path, const QByteArray &text, bool executable = false)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// PATH with `folder` first, for the test's lifetime.
class PathFirst
{
public:
    // m_old is filled in the initializer list, before the body overwrites PATH, so the destructor
    // has the earlier value to restore. The old folders stay behind the new one, so sh and other
    // tools are still found.
    explicit PathFirst(const QString &folder) : m_old(qgetenv("PATH")) { qputenv("PATH", folder.toUtf8() + ':' + m_old); }
    ~PathFirst() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

} // namespace

// Opening an entry starts exactly its Exec line's argument vector, or
// nothing with one line that says why.
TEST(DesktopEntries, AnEntryStartsItsArgumentVectorOrNothing)
{
    test::TempEnvironment env;
    const QString bin = env.path() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    // Stubs for env and flatpak stand beside the invented names, so that a search of PATH finds
    // them here, ahead of the ones the machine may have, and the expected BIN/env holds
    // everywhere.
    for (const char *name : {"draw", "env", "flatpak", "my paint"})
        write(bin + QLatin1Char('/') + QLatin1String(name), "#!/bin/sh\n", true);
    QDir().mkpath(env.path() + QStringLiteral("/apps"));
    // This executable is what "../x" would reach from bin or from apps. The dot-dot row is
    // therefore refused for its relative path and not because the file is missing.
    write(env.path() + QStringLiteral("/x"), "#!/bin/sh\n", true);
    PathFirst path(bin);
    platform::TestProcesses processes;
    // From here on a start is recorded in processes.starts, where the program and its arguments
    // can be compared.
    platform::setProcesses(&processes);

    // In the quotes row two layers of escaping are undone in turn: the file holds \\" inside the
    // quotes, the entry's own escapes make it \", and the quoting rule makes it a plain quote. The
    // \s in x\sy becomes a space before the line is split, so x and y arrive as two arguments. In
    // the codes row %F, %U and %d vanish, %i becomes the two arguments --icon and draw-icon, and
    // %% leaves one percent sign.
    const struct
    {
        const char *name;
        const char *entry;
        QStringList started; // program first; empty: nothing starts
        const char *line;    // the one line said when nothing starts
    } cases[] = {
        {"codes", "[Desktop Entry]\nName=Draw\nIcon=draw-icon\nExec=draw %F --title=%c %i %k %%x %U %d\n",
         {"BIN/draw", "--title=Draw", "--icon", "draw-icon", "ENTRY", "%x"}, nullptr},
        {"no-icon", "[Desktop Entry]\nExec=draw %i -a %u\n", {"BIN/draw", "-a"}, nullptr},
        {"quotes", "[Desktop Entry]\nExec=\"BIN/my paint\" \"two words\" \"a \\\\\"q\\\\\" \\\\$HOME\" \"\" x\\sy\n",
         {"BIN/my paint", "two words", "a \"q\" $HOME", "", "x", "y"}, nullptr},
        {"wrapper", "[Desktop Entry]\nExec=env LANG=C GDK_SCALE=2 draw --new %f\n",
         {"BIN/env", "LANG=C", "GDK_SCALE=2", "draw", "--new"}, nullptr},
        {"flatpak", "[Desktop Entry]\nExec=/usr/bin/../../BIN/flatpak run --branch=stable org.example.Paint @@u %U @@\n",
         {"BIN/flatpak", "run", "--branch=stable", "org.example.Paint", "@@u", "@@"}, nullptr},
        {"action-only", "[Desktop Action New]\nExec=draw\n[Desktop Entry]\nName=None\n", {},
         "no Exec line"},
        {"missing-program", "[Desktop Entry]\nExec=no-such-program-here --x\n", {}, "not in PATH"},
        {"not-executable", "[Desktop Entry]\nExec=BIN/../apps/notes.txt\n", {}, "which is no program"},
        {"dot-dot", "[Desktop Entry]\nExec=../x\n", {}, "relative path"},
        {"dot-dot-deep", "[Desktop Entry]\nExec=../../bin/draw\n", {}, "relative path"},
        {"relative", "[Desktop Entry]\nExec=bin/draw\n", {}, "relative path"},
        {"open-quote", "[Desktop Entry]\nExec=\"draw -x\n", {}, "quote is not closed"},
        {"only-codes", "[Desktop Entry]\nExec=%f %U\n", {}, "names no program"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString entry = env.path() + QStringLiteral("/apps/%1.desktop").arg(QLatin1String(c.name));
        write(entry, QByteArray(c.entry).replace("BIN", bin.toUtf8()));
        // The recorder lives through the whole table, so a start left from the row before would be
        // counted for this one. The log is new in each round for the same reason.
        processes.starts.clear();
        test::CapturedLog log;
        const bool opened = platform::openPath(entry);
        // An empty expected list marks a refusal: openPath returns false, nothing starts, and one
        // line holds the row's words.
        if (c.started.isEmpty()) {
            EXPECT_FALSE(opened);
            EXPECT_TRUE(processes.starts.isEmpty());
            EXPECT_EQ(log.lines().size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
            // value(0) gives an empty string when nothing was logged, so a missing line fails the
            // check and does not read past the list.
            EXPECT_TRUE(log.lines().value(0).contains(QLatin1String(c.line))) << log.lines().value(0).toStdString();
            continue;
        }
        EXPECT_TRUE(opened);
        // Fatal, since starts[0] is read below.
        ASSERT_EQ(processes.starts.size(), 1);
        QStringList expected = c.started;
        // The placeholders are replaced here because the temporary folder is known only at run
        // time; the table's own row stays as it was.
        expected.replaceInStrings(QStringLiteral("BIN"), bin).replaceInStrings(QStringLiteral("ENTRY"), entry);
        EXPECT_EQ(QStringList(processes.starts[0].program) + processes.starts[0].arguments, expected);
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
    }

    // A named pipe or a link never hangs the reader and starts nothing.
    const QString pipe = env.path() + QStringLiteral("/apps/pipe.desktop");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here: a reader that simply opened the path would stop the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString link = env.path() + QStringLiteral("/apps/link.desktop");
    // The link leads to the codes entry, which started its program in the loop above, so it is
    // refused for being a link and not for its content.
    ASSERT_TRUE(QFile::link(env.path() + QStringLiteral("/apps/codes.desktop"), link));
    // The third path was never written and stands for a missing file.
    for (const QString &odd : {pipe, link, env.path() + QStringLiteral("/apps/none.desktop")}) {
        SCOPED_TRACE(odd.toStdString());
        processes.starts.clear();
        test::CapturedLog log;
        EXPECT_FALSE(platform::openPath(odd));
        EXPECT_EQ(platform::chosenApplication(odd), QString());
        EXPECT_TRUE(processes.starts.isEmpty());
        // Two calls share this log, so only the presence of a line is checked, not the number.
        EXPECT_FALSE(log.lines().isEmpty());
    }
    // The recorder is a local of this test and must be unregistered before it goes away. The next
    // test also needs real starts.
    platform::setProcesses(nullptr);
}

// The real start: a wrapper gets every argument, one by one, spaces and all.
TEST(DesktopEntries, AWrapperRunsWithItsArguments)
{
    test::TempEnvironment env;
    const QString bin = env.path() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    const QString out = env.path() + QStringLiteral("/argv");
    // printf repeats its format for each argument, which gives one line per argument and shows "a
    // b" as a single one. The script writes to a .part file and renames it at the end, so the loop
    // that waits for the file never sees it half written.
    write(bin + QStringLiteral("/record"),
          "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$MODE\" \"$@\" > \"" + out.toUtf8() + ".part\"\nmv \"" + out.toUtf8()
              + ".part\" \"" + out.toUtf8() + "\"\n",
          true);
    // Needed by the child too: env looks up the bare name record in the PATH it inherits.
    PathFirst path(bin);
    const QString entry = env.path() + QStringLiteral("/wrapped.desktop");
    write(entry, "[Desktop Entry]\nName=Wrapped\nExec=env MODE=on record --open \"a b\" %U\n", true);
    ASSERT_TRUE(platform::openPath(entry));
    // The script runs in a process of its own and may finish after openPath has returned, hence
    // the polling. If 20 seconds pass without the file, the open below fails the test.
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(out) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The lines are $0, then MODE as env set it, then the arguments. %U adds nothing, since no
    // file is handed over.
    EXPECT_EQ(file.readAll(), bin.toUtf8() + "/record\non\n--open\na b\n");
}

TEST(DesktopEntries, AnEntryNamesItsProgram)
{
    test::TempEnvironment env;
    const QString bin = env.path() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    write(bin + QStringLiteral("/draw"), "#!/bin/sh\n", true);
    write(bin + QStringLiteral("/my paint"), "#!/bin/sh\n", true);
    // Written without the executable bit, so that a file which exists but cannot be run is among
    // the cases.
    write(bin + QStringLiteral("/notes.txt"), "text\n");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + oldPath);

    // The third row shows that a TryExec naming no program does not rule the entry out, and that
    // spaces around the equals sign are dropped. In the last row Exec stands before any group and
    // does not count.
    const struct
    {
        const char *entry;
        QString program; // empty: refused
    } cases[] = {
        {"[Desktop Entry]\nName=Draw\nExec=draw %F\n", bin + QStringLiteral("/draw")},
        {"[Desktop Entry]\nExec=\"BIN/my paint\" --new %u\nName=Paint\n", bin + QStringLiteral("/my paint")},
        {"[Desktop Entry]\nTryExec=nothing\nExec = BIN/draw\n", bin + QStringLiteral("/draw")},
        // An action's Exec is not the application's.
        {"[Desktop Action New]\nExec=draw\n[Desktop Entry]\nName=None\n", QString()},
        {"[Desktop Entry]\nExec=no-such-program-here\n", QString()},
        {"[Desktop Entry]\nExec=BIN/notes.txt\n", QString()},
        {"garbage without groups\nExec=draw\n", QString()},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString path = env.path() + QStringLiteral("/e%1.desktop").arg(n++);
        write(path, QByteArray(c.entry).replace("BIN", bin.toUtf8()));
        // Both functions must agree on an entry; they are told apart below, where
        // chosenApplication also takes a plain executable.
        EXPECT_EQ(platform::desktopEntryExecutable(path), c.program) << c.entry;
        EXPECT_EQ(platform::chosenApplication(path), c.program) << c.entry;
    }
    EXPECT_EQ(platform::desktopEntryExecutable(env.path() + QStringLiteral("/missing.desktop")), QString());
    // Any executable is an application; a plain file or nothing is not.
    EXPECT_EQ(platform::chosenApplication(bin + QStringLiteral("/draw")), bin + QStringLiteral("/draw"));
    EXPECT_EQ(platform::chosenApplication(bin + QStringLiteral("/notes.txt")), QString());
    EXPECT_EQ(platform::chosenApplication(QString()), QString());
    qputenv("PATH", oldPath);
}

TEST(DesktopEntries, TheUsersFolderComesFirst)
{
    test::TempEnvironment env;
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    // The variable has to be absent for the fallback to .local/share under the home folder to
    // show, whatever the machine running the test has set.
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::applicationFolders(),
              (QStringList{env.home() + QStringLiteral("/.local/share/applications"),
                           QStringLiteral("/usr/share/applications")}));
    qputenv("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(platform::applicationFolders().value(0), QStringLiteral("/data/home/applications"));
    // A null array means the variable was not set at all. Testing for null rather than empty puts
    // a variable that was set but empty back as it was.
    if (old.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
}

TEST(LinuxWords, TheSystemAndItsKeysByTheirNames)
{
    const QString description = platform::systemDescription();
    EXPECT_TRUE(description.startsWith(QStringLiteral("Linux ") + QSysInfo::kernelVersion())) << description.toStdString();
    EXPECT_TRUE(description.contains(QSysInfo::kernelVersion())) << description.toStdString();
    EXPECT_FALSE(description.contains(QStringLiteral("Mac"), Qt::CaseInsensitive)) << description.toStdString();
    EXPECT_EQ(platform::systemName(), QStringLiteral("Linux"));

    // The match is exact, including case: "Cmd" and "command" are not known names and give an
    // empty string.
    const char *const modifiers[][2] = {{"Command", "Ctrl"}, {"Option", "Alt"}, {"Control", "Super"},
                                        {"Shift", "Shift"}, {"Cmd", ""}, {"command", ""}};
    for (const auto &m : modifiers)
        EXPECT_EQ(platform::localModifierName(QLatin1String(m[0])), QLatin1String(m[1])) << m[0];
    // Known keys get their usual spelling, as pgdown becomes PgDown, while a name such as "Capture
    // Screen" passes through unchanged.
    const char *const keys[][2] = {{"k", "K"}, {"f12", "F12"}, {"pgdown", "PgDown"}, {"UN", "UN"},
                                   {"Capture Screen", "Capture Screen"}, {"", ""}};
    for (const auto &k : keys)
        EXPECT_EQ(platform::localKeyName(QLatin1String(k[0])), QLatin1String(k[1])) << k[0];
}
