// The folder copier: replacing files only with overwrite; hidden entries and
// sub-folders. A copy that fails on a full disk: SmallFilesTest.cpp.

#include "platform/DirectoryCopy.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quill::platform;
using quill::test::readTestFile;
using quill::test::writeTestFile;

TEST(DirectoryCopy, CopiesFoldersLeavesHiddenAndReplacesOnlyWithOverwrite)
{
    QTemporaryDir dir;
    const QString from = dir.path() + QStringLiteral("/from");
    const QString to = dir.path() + QStringLiteral("/to");
    writeTestFile(from + QStringLiteral("/a.xml"), "new a");
    writeTestFile(from + QStringLiteral("/.hidden"), "hidden");
    writeTestFile(from + QStringLiteral("/sub/b.xml"), "new b");

    EXPECT_TRUE(copyDirectoryFiles(from, to, false));
    EXPECT_EQ(readTestFile(to + QStringLiteral("/sub/b.xml")), "new b");
    EXPECT_FALSE(QFile::exists(to + QStringLiteral("/.hidden")));

    writeTestFile(to + QStringLiteral("/a.xml"), "old a");
    writeTestFile(to + QStringLiteral("/mine.xml"), "mine");
    EXPECT_FALSE(copyDirectoryFiles(from, to, false));
    EXPECT_EQ(readTestFile(to + QStringLiteral("/a.xml")), "old a");

    EXPECT_TRUE(copyDirectoryFiles(from, to, true));
    EXPECT_EQ(readTestFile(to + QStringLiteral("/a.xml")), "new a");
    EXPECT_EQ(readTestFile(to + QStringLiteral("/mine.xml")), "mine");
    EXPECT_EQ(QDir(to).entryList(QDir::Files | QDir::Hidden), QStringList({"a.xml", "mine.xml"}));

    EXPECT_TRUE(copyDirectoryFiles(dir.path() + QStringLiteral("/missing"), dir.path() + QStringLiteral("/empty"), true));
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/empty")).exists());
    EXPECT_FALSE(copyDirectoryFiles(from, dir.path() + QStringLiteral("/no/such/folder"), true));
}
