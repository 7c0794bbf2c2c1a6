// The store's saves on a filesystem with no space left: config.xml smaller
// than a buffered writer's buffer, an export beside it and dialogpos.ini.
// Each save fails, says so in one log line and leaves its file byte for
// byte; with space again the same save succeeds.

#include "StoreFixture.h"

#include "agent/store/DialogPos.h"
#include "agent/store/SettingsTransferFile.h"
#include "support/SmallFilesystem.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace quill::test {
namespace {

TEST(StoreOnAFullDisk, ASaveFailsWholeLeavesItsFileAndSucceedsWithSpaceAgain)
{
    QUILL_RUN_WITH_OWN_MOUNTS();
    TempEnvironment env;
    const QString folder = env.home() + QStringLiteral("/.Quillmere");
    SmallFilesystem disk(folder, 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << qPrintable(disk.error());
    const QString configPath = folder + QStringLiteral("/config.xml");
    const QString templatePath = folder + QStringLiteral("/Template.xml");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/apps")));
    ASSERT_TRUE(QFile::copy(sourcePath(QStringLiteral("resources/config.xml")), configPath));
    ASSERT_TRUE(QFile::copy(sourcePath(QStringLiteral("resources/Template.xml")), templatePath));
    CGlobalData::g_Applist.clear();
    CGlobalData::EditAppMap.clear();
    XMLHelp store(configPath, templatePath, folder + QStringLiteral("/apps/"));
    auto record = tabletRecord();
    ASSERT_TRUE(store.LoadConfig(record.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    // Under Qt's 16 KiB write buffer: the size at which a failed write could
    // go unseen until the file is renamed into place.
    ASSERT_LT(readFile(configPath).size(), 16 * 1024);

    const QString exported = folder + QStringLiteral("/all.pcfg");
    ASSERT_TRUE(writeFile(exported, "an earlier export"));
    ASSERT_TRUE(dialogpos::Write(QStringLiteral("position"), {{QStringLiteral("1x"), 10}}));

    int round = 0;
    const struct
    {
        const char *what;
        QString file;
        std::function<bool()> save;
    } saves[] = {
        {"a tablet's preferences", configPath,
         [&] {
             record->pTabletData->TabletConfig.SW = int16_t(600 + ++round);
             return store.SavePreferenceConfig(record.get(), 17);
         }},
        {"an export of the whole settings", exported,
         [&] { return WriteWholeSettingsFile(configPath, exported, FileNotesValues()) == ExportResult::Written; }},
        {"the window's place", dialogpos::Path(),
         [&] { return dialogpos::Write(QStringLiteral("position"), {{QStringLiteral("1x"), 100 + ++round}}); }},
    };
    for (const auto &s : saves) {
        SCOPED_TRACE(s.what);
        const QByteArray before = readFile(s.file);
        ASSERT_FALSE(before.isEmpty());
        ASSERT_TRUE(disk.fill());
        const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        {
            CapturedLog log;
            EXPECT_FALSE(s.save());
            EXPECT_EQ(log.warnings().size(), 1) << qPrintable(log.warnings().join(QLatin1Char('\n')));
            EXPECT_EQ(log.warnings().filter(s.file).size(), 1) << qPrintable(log.warnings().join(QLatin1Char('\n')));
        }
        EXPECT_EQ(readFile(s.file), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);

        disk.release();
        EXPECT_TRUE(s.save());
        EXPECT_NE(readFile(s.file), before);
    }
    // What was saved reads back.
    auto again = tabletRecord();
    XMLHelp reread(configPath, templatePath, folder + QStringLiteral("/apps/"));
    ASSERT_TRUE(reread.LoadConfig(again.get(), deviceInfo("M0a0b0c0d0e0f", 17)));
    EXPECT_EQ(again->pTabletData->TabletConfig.SW, 602);
    EXPECT_EQ(dialogpos::ReadInt(QStringLiteral("position"), QStringLiteral("1x")), 104);
    CGlobalData::g_Applist.clear();
    CGlobalData::EditAppMap.clear();
}

} // namespace
} // namespace quill::test
