// The settings folder at the agent's start: the settings version rule, a
// fresh home, a current user file kept with its template refreshed, files
// without a version replaced after a backup, the per-application defaults.

#include "agent/shell/SettingsFolder.h"

#include "support/CapturedLog.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::test;

namespace {

QByteArray settings(const char *firstChild)
{
    return QByteArray("<?xml version=\"1.0\"?>\n<QuillmereConfig>") + firstChild + "<AppList/></QuillmereConfig>\n";
}

// A bundle with its factory files and two per-application defaults, and a home.
class SettingsFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        paths.contents = ContentsFolderOfProgramDir(dir.path() + QStringLiteral("/Agent.app/Contents/MacOS"));
        paths.home = dir.path() + QStringLiteral("/home");
        QDir().mkpath(paths.home);
        writeTestFile(paths.factoryFolder() + QStringLiteral("config.xml"), settings("<Devices version=\"1.0\"/>"));
        writeTestFile(paths.factoryFolder() + QStringLiteral("Template.xml"), "factory template");
        writeTestFile(paths.bundleTemplate(), "bundle template");
        writeTestFile(paths.bundleApps() + QStringLiteral("/Photoshop.xml"), "shipped");
        writeTestFile(paths.bundleApps() + QStringLiteral("/.DS_Store"), "hidden");
    }
    QStringList backups() const
    {
        return QDir(paths.userFolder()).entryList({QStringLiteral("config.xml.bad-*")}, QDir::Files);
    }

    QTemporaryDir dir;
    SettingsFolderPaths paths;
};

} // namespace

TEST(SettingsVersion, IsCutBeforeTheLastDotUnlessItLeads)
{
    const struct
    {
        const char *attribute, *version;
    } cases[] = {{"1.2.3", "1.2"}, {"1.2", "1"}, {"12", "12"}, {".5", ".5"}, {"2.0.1", "2.0"}, {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(SettingsVersionOf(QString::fromLatin1(c.attribute)), QLatin1String(c.version)) << c.attribute;
}

TEST(SettingsVersion, OfAFile)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/config.xml");
    const struct
    {
        QByteArray content;
        const char *version;
    } cases[] = {
        {settings("<Devices version=\"2.0.1\"/>"), "2.0"},
        {settings("<!-- note --><Devices version=\"2.0.1\"/>"), ""},
        {settings("<Devices/>"), ""},
        {settings("<Devices version=\"2.0.1\"/>").left(40), ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        writeTestFile(file, c.content);
        EXPECT_EQ(GetXMLFileVersion(file), QLatin1String(c.version)) << c.content.constData();
    }
    EXPECT_EQ(GetXMLFileVersion(dir.path() + QStringLiteral("/missing.xml")), QString());
}

TEST_F(SettingsFolder, AFreshHomeGetsTheFactoryFilesAndTheDefaults)
{
    EXPECT_EQ(PrepareSettingsFolder(paths), QString());
    EXPECT_EQ(readTestFile(paths.userConfig()), readTestFile(paths.factoryFolder() + QStringLiteral("config.xml")));
    EXPECT_EQ(readTestFile(paths.userTemplate()), "factory template");
    EXPECT_EQ(QDir(paths.userApps()).entryList(QDir::Files | QDir::Hidden), QStringList{"Photoshop.xml"});
    EXPECT_TRUE(backups().isEmpty());
    // The next start finds the factory file current.
    EXPECT_EQ(PrepareSettingsFolder(paths), QStringLiteral("1"));
}

TEST_F(SettingsFolder, ACurrentFileStaysAndItsTemplateIsRefreshed)
{
    const QByteArray mine = settings("<Devices version=\"2.0.1\"/>");
    writeTestFile(paths.userConfig(), mine);
    writeTestFile(paths.userTemplate(), "old template");
    writeTestFile(paths.userApps() + QStringLiteral("Photoshop.xml"), "edited");
    writeTestFile(paths.userApps() + QStringLiteral("Mine.xml"), "mine");

    EXPECT_EQ(PrepareSettingsFolder(paths), QStringLiteral("2.0"));
    EXPECT_EQ(readTestFile(paths.userConfig()), mine);
    EXPECT_EQ(readTestFile(paths.userTemplate()), "bundle template");
    EXPECT_EQ(readTestFile(paths.userApps() + QStringLiteral("Photoshop.xml")), "shipped");
    EXPECT_EQ(readTestFile(paths.userApps() + QStringLiteral("Mine.xml")), "mine");
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(SettingsFolder, AFileWithoutAVersionIsKeptAsABackupAndReplaced)
{
    const QByteArray cases[] = {settings("<!-- first --><Devices version=\"2.0.1\"/>"),
                                settings("<Devices version=\"2.0.1\"/>").left(50)};
    for (const QByteArray &bad : cases) {
        QDir(paths.userFolder()).removeRecursively();
        writeTestFile(paths.userConfig(), bad);
        CapturedLog log;
        EXPECT_EQ(PrepareSettingsFolder(paths), QString());
        EXPECT_EQ(readTestFile(paths.userConfig()), readTestFile(paths.factoryFolder() + QStringLiteral("config.xml")));
        EXPECT_EQ(readTestFile(paths.userTemplate()), "factory template");
        ASSERT_EQ(backups().size(), 1);
        EXPECT_EQ(readTestFile(paths.userFolder() + QLatin1Char('/') + backups().front()), bad);
        EXPECT_FALSE(log.matching(QStringLiteral("kept as")).isEmpty());
    }
    // The half file's parse error is logged with its place.
    QDir(paths.userFolder()).removeRecursively();
    writeTestFile(paths.userConfig(), cases[1]);
    CapturedLog log;
    PrepareSettingsFolder(paths);
    ASSERT_EQ(log.matching(QStringLiteral("parse file failed at line")).size(), 1);
    EXPECT_TRUE(log.matching(QStringLiteral("parse file failed at line"))
                    .front()
                    .contains(QRegularExpression(QStringLiteral("line \\d+,column \\d+"))));
}

// A config.xml the user keeps elsewhere and links into the settings folder
// is the user's file: a current one stays, one without a version is kept as a
// backup and replaced where the link leads; the link stays either way.
TEST_F(SettingsFolder, ALinkedFileIsReadAndReplacedWhereTheLinkLeads)
{
    const QString target = paths.home + QStringLiteral("/dotfiles/config.xml");
    const struct
    {
        const char *what;
        QByteArray mine;
        const char *version;
        bool replaced;
    } cases[] = {
        {"current", settings("<Devices version=\"2.0.1\"/>"), "2.0", false},
        {"without a version", settings("<!-- first --><Devices version=\"2.0.1\"/>"), "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(paths.userFolder()).removeRecursively();
        QDir().mkpath(paths.userFolder());
        writeTestFile(target, c.mine);
        ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/config.xml"), paths.userConfig()));
        CapturedLog log;
        EXPECT_EQ(PrepareSettingsFolder(paths), QLatin1String(c.version));
        EXPECT_TRUE(log.matching(QStringLiteral("not followed")).isEmpty());
        EXPECT_TRUE(QFileInfo(paths.userConfig()).isSymLink());
        EXPECT_EQ(QFileInfo(paths.userConfig()).symLinkTarget(), target);
        EXPECT_EQ(readTestFile(target),
                  c.replaced ? readTestFile(paths.factoryFolder() + QStringLiteral("config.xml")) : c.mine);
        ASSERT_EQ(backups().size(), c.replaced ? 1 : 0);
        if (c.replaced) {
            EXPECT_EQ(readTestFile(paths.userFolder() + QLatin1Char('/') + backups().front()), c.mine);
        }
        EXPECT_EQ(readTestFile(paths.userTemplate()), c.replaced ? "factory template" : "bundle template");
    }
}

// A settings file linked where the link is not followed (here into a folder
// that does not exist yet) is set aside for the run: the agent keeps its own,
// from the factory or the bundle, in a private folder of the run; the other
// file stays the user's, and the link and where it leads stay as they were.
TEST_F(SettingsFolder, AFileBehindALinkThatIsNotFollowedIsSetAsideForTheRun)
{
    const QByteArray mine = settings("<Devices version=\"2.0.1\"/>");
    const struct
    {
        const char *linked;
        bool configSetAside;
        const char *version;
        QByteArray runFile;
    } cases[] = {
        {"config.xml", true, "", readTestFile(paths.factoryFolder() + QStringLiteral("config.xml"))},
        {"Template.xml", false, "2.0", "bundle template"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.linked);
        SettingsFolderPaths run = paths;
        QDir(run.userFolder()).removeRecursively();
        const QString link = run.userFolder() + QLatin1Char('/') + QLatin1String(c.linked);
        const QString target = run.home + QStringLiteral("/dotfiles/later/") + QLatin1String(c.linked);
        if (!c.configSetAside)
            writeTestFile(run.userConfig(), mine);
        QDir().mkpath(run.userFolder());
        ASSERT_TRUE(QFile::link(target, link));

        CapturedLog log;
        EXPECT_EQ(SetAsideRefusedLinks(run).toStdString(), c.configSetAside ? "~/.Quillmere/config.xml" : "");
        const QString own = c.configSetAside ? run.userConfig() : run.userTemplate();
        EXPECT_NE(own, link);
        EXPECT_TRUE(platform::isOwnFolder(QFileInfo(own).path()));
        QFile::remove(own); // one run's folder serves every case
        EXPECT_EQ(PrepareSettingsFolder(run), QLatin1String(c.version));
        EXPECT_EQ(readTestFile(own), c.runFile);
        if (!c.configSetAside) {
            EXPECT_EQ(run.userConfig(), paths.userConfig());
            EXPECT_EQ(readTestFile(run.userConfig()), mine);
        }
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        EXPECT_FALSE(QFileInfo::exists(run.home + QStringLiteral("/dotfiles")));
        EXPECT_TRUE(backups().isEmpty());
        EXPECT_EQ(log.matching(QStringLiteral("not followed")).size(), 1);
        EXPECT_EQ(log.matching(QStringLiteral("is not used")).size(), 1);
    }
}

// The settings folder ~/.Quillmere itself linked where the link is not
// followed (here to a folder that does not exist yet): the whole folder is
// one of the run's, prepared there from the factory and the bundle, and the
// user is told of ~/.Quillmere; the link and where it leads stay as they
// were.
TEST_F(SettingsFolder, AFolderLinkThatIsNotFollowedSetsTheWholeFolderAsideForTheRun)
{
    const QString link = paths.home + QStringLiteral("/.Quillmere");
    const QString target = paths.home + QStringLiteral("/dotfiles/quillmere");
    ASSERT_TRUE(QFile::link(target, link));

    CapturedLog log;
    SettingsFolderPaths run = paths;
    EXPECT_EQ(SetAsideRefusedLinks(run).toStdString(), "~/.Quillmere");
    EXPECT_NE(run.userFolder(), link);
    EXPECT_TRUE(platform::isOwnFolder(run.userFolder()));
    EXPECT_EQ(QFileInfo(run.userConfig()).path(), run.userFolder());
    EXPECT_EQ(PrepareSettingsFolder(run), QString());
    EXPECT_EQ(readTestFile(run.userConfig()), readTestFile(paths.factoryFolder() + QStringLiteral("config.xml")));
    EXPECT_EQ(readTestFile(run.userApps() + QStringLiteral("Photoshop.xml")), "shipped");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_FALSE(QFileInfo::exists(paths.home + QStringLiteral("/dotfiles")));
    EXPECT_EQ(log.warnings().size(), 1) << qPrintable(log.warnings().join(QLatin1Char('\n')));
}
