// The folder copier: replacing files only with overwrite, through a link the
// user put there; hidden entries and sub-folders. A copy that fails on a
// full disk: SmallFilesTest.cpp.

#include "platform/DirectoryCopy.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quill::platform;
using quill::test::readTestFile;
using quill::test::writeTestFile;

// Copies small folders with copyDirectoryFiles and reads the results back from disk. The first
// test works on one target in steps, each building on the files the step before left there. The
// second runs a table of links, setting up target and link afresh for each row. Listings that
// include hidden files also show that no extra file stays behind.
TEST(DirectoryCopy, CopiesFoldersLeavesHiddenAndReplacesOnlyWithOverwrite)
{
    QTemporaryDir dir;
    const QString from = dir.path() + QStringLiteral("/from");
    const QString to = dir.path() + QStringLiteral("/to");
    writeTestFile(from + QStringLiteral("/a.xml"), "new a");
    writeTestFile(from + QStringLiteral("/.hidden"), "hidden");
    writeTestFile(from + QStringLiteral("/sub/b.xml"), "new b");

    // The target does not exist yet, so nothing has to be replaced and the copy succeeds without
    // overwrite.
    EXPECT_TRUE(copyDirectoryFiles(from, to, false));
    EXPECT_EQ(readTestFile(to + QStringLiteral("/sub/b.xml")), "new b");
    EXPECT_FALSE(QFile::exists(to + QStringLiteral("/.hidden")));

    writeTestFile(to + QStringLiteral("/a.xml"), "old a");
    writeTestFile(to + QStringLiteral("/mine.xml"), "mine");
    // One existing a.xml is enough to make the result false, and its content stays.
    EXPECT_FALSE(copyDirectoryFiles(from, to, false));
    EXPECT_EQ(readTestFile(to + QStringLiteral("/a.xml")), "old a");

    EXPECT_TRUE(copyDirectoryFiles(from, to, true));
    EXPECT_EQ(readTestFile(to + QStringLiteral("/a.xml")), "new a");
    EXPECT_EQ(readTestFile(to + QStringLiteral("/mine.xml")), "mine");
    // sub is absent from this list because QDir::Files leaves folders out.
    EXPECT_EQ(QDir(to).entryList(QDir::Files | QDir::Hidden), QStringList({"a.xml", "mine.xml"}));

    // A missing source counts as an empty one: the call succeeds and still creates the target
    // folder.
    EXPECT_TRUE(copyDirectoryFiles(dir.path() + QStringLiteral("/missing"), dir.path() + QStringLiteral("/empty"), true));
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/empty")).exists());
    // Here the folders above the target are missing too, and the copy fails.
    EXPECT_FALSE(copyDirectoryFiles(from, dir.path() + QStringLiteral("/no/such/folder"), true));
}

// A file the user keeps elsewhere and links into the target is replaced
// where the link leads, the link kept; without overwrite it stays, and a link
// others could change is not followed.
TEST(DirectoryCopy, ReplacesThroughALinkOfTheUsersOwn)
{
    QTemporaryDir dir;
    const QString from = dir.path() + QStringLiteral("/from");
    const QString to = dir.path() + QStringLiteral("/to");
    writeTestFile(from + QStringLiteral("/a.xml"), "new a");
    QDir().mkpath(to);
    const struct
    {
        const char *what;
        QString target;
        bool overwrite;
        bool replaced;
    } cases[] = {
        {"overwrite", dir.path() + QStringLiteral("/dotfiles/a.xml"), true, true},
        {"no overwrite", dir.path() + QStringLiteral("/dotfiles/a.xml"), false, false},
        {"into a folder others may write", dir.path() + QStringLiteral("/shared/a.xml"), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The first two rows share a target, and the first leaves "new a" in it. Without this
        // reset the second row could not show that the old text stays.
        writeTestFile(c.target, "old a");
        if (c.target.contains(QLatin1String("/shared/"))) {
            // Mode 0777 lets others swap the file the link leads to, which is the condition for
            // not following it.
            ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(c.target).path()).constData(), 0777), 0);
        }
        // Removes the link itself and not the file it leads to; QFile::link fails when the name is
        // already taken.
        QFile::remove(to + QStringLiteral("/a.xml"));
        ASSERT_TRUE(QFile::link(c.target, to + QStringLiteral("/a.xml")));
        EXPECT_EQ(copyDirectoryFiles(from, to, c.overwrite), c.replaced);
        EXPECT_EQ(readTestFile(c.target), c.replaced ? QByteArray("new a") : QByteArray("old a"));
        // The path in the target folder must still be a link. Replacing it with a plain file would
        // give the right content there but cut the user's own file off.
        EXPECT_EQ(QFileInfo(to + QStringLiteral("/a.xml")).symLinkTarget(), c.target);
        EXPECT_EQ(QDir(QFileInfo(c.target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.xml"});
    }
}
