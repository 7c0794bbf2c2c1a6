// The writers of settings files and of the files the programs put in place,
// on a filesystem with no space left: each write fails whole, says so in one
// log line, and leaves what stood there byte for byte; with space again the
// same write succeeds.

#include "platform/DirectoryCopy.h"
#include "platform/PropertyList.h"
#include "platform/SmallFiles.h"
#include "support/CapturedLog.h"
#include "support/SmallFilesystem.h"
#include "support/TempEnvironment.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace quill;
using namespace quill::platform;

using quill::test::readTestFile;
using quill::test::writeTestFile;

TEST(SmallFiles, OnAFullDiskEveryWriterFailsWholeAndLeavesTheOldFile)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    test::TempEnvironment env;
    const QString disk = env.path() + QStringLiteral("/disk");
    test::SmallFilesystem filesystem(disk, 1024 * 1024);
    ASSERT_TRUE(filesystem.mounted()) << qPrintable(filesystem.error());
    // Smaller than a buffered writer's buffer, which is where a write that
    // failed could go unseen.
    const QByteArray fresh(12000, 'n');
    const QString source = env.path() + QStringLiteral("/source");
    writeTestFile(source + QStringLiteral("/Template.xml"), fresh);
    writeTestFile(source + QStringLiteral("/apps/Krita.xml"), fresh);

    const struct
    {
        const char *what;
        QString target;
        QByteArray old; // null: no file there before
        std::function<bool(const QString &)> write;
    } cases[] = {
        {"a file replaced", disk + QStringLiteral("/config.xml"), "the user's settings",
         [&](const QString &to) { return writeSmallFile(to, fresh); }},
        {"a file made where none stood", disk + QStringLiteral("/made.xml"), QByteArray(),
         [&](const QString &to) { return writeSmallFile(to, fresh, Existing::Keep); }},
        {"a copy over a file", disk + QStringLiteral("/Template.xml"), "the user's template",
         [&](const QString &to) { return copySmallFile(source + QStringLiteral("/Template.xml"), to); }},
        {"a first copy", disk + QStringLiteral("/first.xml"), QByteArray(),
         [&](const QString &to) { return copySmallFile(source + QStringLiteral("/Template.xml"), to, Existing::Keep); }},
        {"a property list", disk + QStringLiteral("/.guide/Info.plist"), "<plist><dict/></plist>",
         [&](const QString &to) {
             return writePropertyList(to, {{QStringLiteral("notcheckupdate"), true},
                                           {QStringLiteral("text"), QString::fromLatin1(fresh)}});
         }},
        {"a folder copied over its files", disk + QStringLiteral("/apps/Krita.xml"), "the user's Krita",
         [&](const QString &) {
             return copyDirectoryFiles(source + QStringLiteral("/apps"), disk + QStringLiteral("/apps"), true);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.old.isNull())
            writeTestFile(c.target, c.old);
        const QString folder = QFileInfo(c.target).absolutePath();
        ASSERT_TRUE(filesystem.fill());
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        {
            test::CapturedLog log;
            EXPECT_FALSE(c.write(c.target));
            EXPECT_EQ(log.warnings().size(), 1) << qPrintable(log.warnings().join(QLatin1Char('\n')));
            EXPECT_EQ(log.warnings().filter(QStringLiteral("No space left on device")).size(), 1)
                << qPrintable(log.warnings().join(QLatin1Char('\n')));
        }
        EXPECT_EQ(readTestFile(c.target), c.old.isNull() ? QByteArray("<missing>") : c.old);
        // Nothing half written is left beside it.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);

        filesystem.release();
        EXPECT_TRUE(c.write(c.target));
        EXPECT_NE(readTestFile(c.target), c.old.isNull() ? QByteArray("<missing>") : c.old);
        EXPECT_TRUE(readTestFile(c.target).contains(fresh));
    }
}

TEST(SmallFiles, ACopyThatFindsItsBytesThereWritesNothing)
{
    test::TempEnvironment env;
    const QString from = env.path() + QStringLiteral("/Template.xml");
    const QString to = env.path() + QStringLiteral("/placed.xml");
    writeTestFile(from, "the factory template");
    ASSERT_TRUE(copySmallFile(from, to));
    const auto inode = [](const QString &path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t placed = inode(to);
    ASSERT_NE(placed, ino_t(0));
    // The same bytes: the file stays the one that was placed.
    EXPECT_TRUE(copySmallFile(from, to));
    EXPECT_EQ(inode(to), placed);
    // Other bytes, of the same length too: replaced.
    writeTestFile(from, "the factory templatE");
    EXPECT_TRUE(copySmallFile(from, to));
    EXPECT_NE(inode(to), placed);
    EXPECT_EQ(readTestFile(to), QByteArray("the factory templatE"));
}
