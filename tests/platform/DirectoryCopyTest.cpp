// The folder copier: replacing files only with overwrite; hidden entries and
// sub-folders. A copy that fails on a full disk: SmallFilesTest.cpp.

#include "platform/DirectoryCopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quill::platform;

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(DirectoryCopy, CopiesFoldersLeavesHiddenAndReplacesOnlyWithOverwrite)
{
    QTemporaryDir dir;
    const QString from = dir.path() + QStringLiteral("/from");
    const QString to = dir.path() + QStringLiteral("/to");
    write(from + QStringLiteral("/a.xml"), "new a");
    write(from + QStringLiteral("/.hidden"), "hidden");
    write(from + QStringLiteral("/sub/b.xml"), "new b");

    EXPECT_TRUE(copyDirectoryFiles(from, to, false));
    EXPECT_EQ(read(to + QStringLiteral("/sub/b.xml")), "new b");
    EXPECT_FALSE(QFile::exists(to + QStringLiteral("/.hidden")));

    write(to + QStringLiteral("/a.xml"), "old a");
    write(to + QStringLiteral("/mine.xml"), "mine");
    EXPECT_FALSE(copyDirectoryFiles(from, to, false));
    EXPECT_EQ(read(to + QStringLiteral("/a.xml")), "old a");

    EXPECT_TRUE(copyDirectoryFiles(from, to, true));
    EXPECT_EQ(read(to + QStringLiteral("/a.xml")), "new a");
    EXPECT_EQ(read(to + QStringLiteral("/mine.xml")), "mine");
    EXPECT_EQ(QDir(to).entryList(QDir::Files | QDir::Hidden), QStringList({"a.xml", "mine.xml"}));

    EXPECT_TRUE(copyDirectoryFiles(dir.path() + QStringLiteral("/missing"), dir.path() + QStringLiteral("/empty"), true));
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/empty")).exists());
    EXPECT_FALSE(copyDirectoryFiles(from, dir.path() + QStringLiteral("/no/such/folder"), true));
}
