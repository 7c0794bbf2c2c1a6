// Applications chosen as a Linux user has them: desktop entries read for
// their program, executables taken as they are, anything else refused.

#include "platform/DesktopEntries.h"
#include "platform/KeyNames.h"
#include "platform/SystemInfo.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace quill;

namespace {

void write(const QString &path, const QByteArray &text, bool executable = false)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner);
}

} // namespace

TEST(DesktopEntries, AnEntryNamesItsProgram)
{
    test::TempEnvironment env;
    const QString bin = env.path() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    write(bin + QStringLiteral("/draw"), "#!/bin/sh\n", true);
    write(bin + QStringLiteral("/my paint"), "#!/bin/sh\n", true);
    write(bin + QStringLiteral("/notes.txt"), "text\n");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + oldPath);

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
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::applicationFolders(),
              (QStringList{env.home() + QStringLiteral("/.local/share/applications"),
                           QStringLiteral("/usr/share/applications")}));
    qputenv("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(platform::applicationFolders().value(0), QStringLiteral("/data/home/applications"));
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

    const char *const modifiers[][2] = {{"Command", "Ctrl"}, {"Option", "Alt"}, {"Control", "Super"},
                                        {"Shift", "Shift"}, {"Cmd", ""}, {"command", ""}};
    for (const auto &m : modifiers)
        EXPECT_EQ(platform::localModifierName(QLatin1String(m[0])), QLatin1String(m[1])) << m[0];
    const char *const keys[][2] = {{"k", "K"}, {"f12", "F12"}, {"pgdown", "PgDown"}, {"UN", "UN"},
                                   {"Capture Screen", "Capture Screen"}, {"", ""}};
    for (const auto &k : keys)
        EXPECT_EQ(platform::localKeyName(QLatin1String(k[0])), QLatin1String(k[1])) << k[0];
}
