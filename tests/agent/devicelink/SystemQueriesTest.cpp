// The system query wrappers: language, front application, opening paths.

#include "agent/devicelink/OketSystemBridge.h"
#include "platform/Opener.h"
#include "platform/Processes.h"
#include "platform/Workspace.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::devicelink;

// Checks the system query wrappers by swapping what lies behind them: the test installs its own
// workspace, process starter or document opener through the platform setters, calls the wrappers,
// and compares their answers or what the doubles recorded. The doubles are locals of the test, so
// the setters get nullptr at its end; otherwise the next caller in the process would reach a dead
// object. The language test passes its preferences in directly and needs no double.
TEST(SystemQueries, LanguageNamesForPreferredLanguages)
{
    // The first preference decides when it has a name: de-DE before en gives German. For Chinese
    // the script part is needed, so zh-Hant-TW is traditional, while zh-TW, with a region only,
    // falls back to English like nl and the empty list.
    const struct
    {
        QStringList preferred;
        const char *name;
    } rows[] = {
        {{QStringLiteral("de-DE"), QStringLiteral("en")}, "German"},
        {{QStringLiteral("zh-Hant-TW")}, "ChineseTraditional"},
        {{QStringLiteral("zh-Hans-CN")}, "ChineseSimplified"},
        {{QStringLiteral("zh-TW")}, "English"},
        {{QStringLiteral("nl")}, "English"},
        {{QStringLiteral("pt-BR")}, "Portuguese"},
        {{QStringLiteral("EN")}, "English"},
        {{QStringLiteral("ja")}, "Japanese"},
        {{}, "English"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(ChooseLanguageName(r.preferred), QLatin1String(r.name)) << r.preferred.join(',').toStdString();
    // The answer depends on the machine's settings, so no language is pinned: there must be one,
    // and two calls must agree.
    EXPECT_NE(GetSystemLanguage(), nullptr);
    EXPECT_EQ(GetSystemLanguage(), GetSystemLanguage());
}

TEST(SystemQueries, TheTwoFrontApplicationMemoriesAreIndependent)
{
    platform::TestWorkspace workspace;
    platform::setWorkspace(&workspace);
    workspace.setFrontApplicationPath(QStringLiteral("/usr/bin/krita"));

    bool unchanged = true;
    EXPECT_EQ(GetForegroundApp(unchanged), QStringLiteral("/usr/bin/krita"));
    EXPECT_FALSE(unchanged);
    EXPECT_EQ(GetForegroundApp2(unchanged), QStringLiteral("/usr/bin/krita"));
    EXPECT_FALSE(unchanged);
    // Only GetForegroundApp2 is asked while gimp is in front, which makes the two memories differ.
    workspace.setFrontApplicationPath(QStringLiteral("/usr/bin/gimp"));
    GetForegroundApp2(unchanged);
    workspace.setFrontApplicationPath(QStringLiteral("/usr/bin/krita"));
    GetForegroundApp(unchanged);
    // GetForegroundApp last saw krita and so reports no change, while GetForegroundApp2 last saw
    // gimp and reports one. With one shared memory both results would be reversed.
    EXPECT_TRUE(unchanged);
    GetForegroundApp2(unchanged);
    EXPECT_FALSE(unchanged);

    platform::setWorkspace(nullptr);
}

TEST(SystemQueries, OpeningRunsBundlesAndEntriesOpensDocumentsAndIgnoresMissingPaths)
{
    test::TempEnvironment env;
    platform::TestProcesses processes;
    platform::TestDocumentOpener opener;
    platform::setProcesses(&processes);
    platform::setDocumentOpener(&opener);

    const QString bundle = env.path() + QStringLiteral("/Tool.app");
    const QString program = bundle + QStringLiteral("/Contents/MacOS/Tool");
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
    QFile exe(program);
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.write("#!/bin/sh\n");
    exe.close();
    exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The space, semicolon and tilde must reach the opener as part of one unchanged path, never as
    // shell text.
    const QString document = env.path() + QStringLiteral("/notes; rm -rf ~.txt");
    QFile doc(document);
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();

    // A desktop entry starts the program of its Exec line, without its
    // arguments; one whose program is missing starts nothing.
    const QString entry = env.path() + QStringLiteral("/tool.desktop");
    QFile entryFile(entry);
    ASSERT_TRUE(entryFile.open(QIODevice::WriteOnly));
    entryFile.write("[Desktop Entry]\nName=Tool\nExec=" + program.toUtf8() + " %F\n");
    entryFile.close();
    const QString broken = env.path() + QStringLiteral("/gone.desktop");
    QFile brokenFile(broken);
    ASSERT_TRUE(brokenFile.open(QIODevice::WriteOnly));
    brokenFile.write("[Desktop Entry]\nName=Gone\nExec=" + env.path().toUtf8() + "/no-such-program\n");
    brokenFile.close();

    OpenLocationApplication(bundle.toUtf8().constData());
    OpenLocationApplication(document.toUtf8().constData());
    OpenLocationApplication(entry.toUtf8().constData());
    OpenLocationApplication(broken.toUtf8().constData());
    OpenLocationApplication((env.path() + QStringLiteral("/missing.app")).toUtf8().constData());
    OpenLocationApplication(nullptr);

    // Of the six calls, the bundle and the desktop entry each start the same program; the missing
    // paths and the null pointer leave no record.
    ASSERT_EQ(processes.starts.size(), 2);
    for (const auto &start : processes.starts) {
        EXPECT_EQ(start.program, program);
        EXPECT_TRUE(start.arguments.isEmpty());
    }
    EXPECT_EQ(opener.opened, QList<QString>{document});

    platform::setDocumentOpener(nullptr);
    platform::setProcesses(nullptr);
}
