// The guide's system services and settings files: its language rule, the
// application scan, the run flag file, and the replacement of the user's
// files for a keyboard layout.

#include "GuideFixture.h"

#include "guide/FlagFiles.h"
#include "guide/GlobalData.h"
#include "guide/MacDriverHandleClass.h"
#include "guide/MainWindow.h"
#include "platform/PropertyList.h"
#include "resources/ArtResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

using namespace quill;
using namespace quill::guide;
using namespace quill::test;

// Each row hands GuideLanguageName an ordered list of language tags. The rows hold that the first
// tag decides ("fr", "de" gives French), that a region is dropped ("pt-BR" gives Portuguese), that
// Chinese is split by its script, and that an empty list or "sv" falls back to English. "es-419"
// is expected to give English as well.
TEST(GuideLanguage, TheGuidesOwnShorteningRule)
{
    const struct
    {
        QStringList preferred;
        const char *name;
    } cases[] = {
        {{"pt-BR"}, "Portuguese"},   {{"es-419"}, "English"}, {{"zh-Hant-TW"}, "ChineseTraditional"},
        {{"zh-Hans-CN"}, "ChineseSimplified"}, {{"sv"}, "English"}, {{"fr", "de"}, "French"},
        {{}, "English"},             {{"en-US"}, "English"},
    };
    // The joined tag list goes into the failure message, since all rows share this one check.
    for (const auto &c : cases)
        EXPECT_EQ(GuideLanguageName(c.preferred), QLatin1String(c.name)) << c.preferred.join(',').toStdString();
}

namespace {

// The helpers put bare names on disk under the test's own root: empty profile files and empty
// bundle folders. The scan therefore has only paths and names to go by, and a test sees no program
// that is really installed on the machine.
class GuideServices : public GuideFixture
{
protected:
    // The folder is whatever stands before the last slash, so the path must contain one. The file
    // is left empty, and one already there is cut to nothing; closing is left to the destructor of
    // f.
    void touch(const QString &path)
    {
        QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    void bundle(const QString &relative) { QDir().mkpath(env->root() + QStringLiteral("/Applications/") + relative); }
    // This is the folder on the installed side, under Applications. The run flag file lives under
    // the user's home instead, and the tests rely on the two being apart.
    QString flagsFolder() const { return env->root() + QStringLiteral("/Applications/Quillmere/.guide"); }
};

} // namespace

// A profile in the user's apps folder and a bundle under Applications have to come together for a
// hit. Three pairs match, and three further bundles with fitting names must be left out.
TEST_F(GuideServices, InstalledApplicationsWithDefaultProfilesAreFound)
{
    for (const char *profile : {"CLIPStudioPaint.xml", "Photoshop.xml", "ZBrush.xml"})
        touch(env->home() + QStringLiteral("/.Quillmere/apps/") + QLatin1String(profile));
    bundle(QStringLiteral("CLIP STUDIO 1.5/CLIP STUDIO PAINT.app"));
    bundle(QStringLiteral("Adobe Photoshop 2021/Adobe Photoshop 2021.app"));
    // This bundle lies two folders below Applications and must still be found, so the scan has to
    // go at least that deep.
    bundle(QStringLiteral("Pixologic/ZBrush 2021/ZBrush.app"));
    // This bundle and the next two must stay out of the result: one begins with "Install" and lies
    // beside the real ZBrush.app, one lies three folders down, and one is under Utilities.
    bundle(QStringLiteral("Pixologic/ZBrush 2021/Install ZBrush.app"));
    bundle(QStringLiteral("Deep/er/still/Photoshop Deep.app"));
    bundle(QStringLiteral("Utilities/Photoshop Utility.app"));

    MacDriverHandleClass handle;
    handle.GetDefaultAllAppPaths();
    EXPECT_TRUE(handle.m_AppNames.contains(QStringLiteral("CLIP STUDIO PAINT")));
    // The list is copied before its paths are cut, so the global one keeps its full paths. Cutting
    // the prefix leaves, for example, "Pixologic/ZBrush 2021/ZBrush.app", whatever the test's root
    // is called.
    QStringList found = CGlobalData::g_Applist;
    const QString apps = env->root() + QStringLiteral("/Applications/");
    for (QString &p : found)
        p = p.mid(apps.size());
    // Sorting makes the comparison independent of the order in which the scan met the folders.
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("Adobe Photoshop 2021/Adobe Photoshop 2021.app"),
                                  QStringLiteral("CLIP STUDIO 1.5/CLIP STUDIO PAINT.app"),
                                  QStringLiteral("Pixologic/ZBrush 2021/ZBrush.app")}));
}

// SaveGuideOpenConfig is followed through four states: neither file, only the installed file, a
// run file with a key of its own, and a run file whose guide value is negative. The first and the
// last must return false and write nothing.
TEST_F(GuideServices, TheRunFlagFileIsMadeFromTheInstalledOneAndKeepsOtherKeys)
{
    // Neither file: nothing is written.
    EXPECT_FALSE(SaveGuideOpenConfig(3));
    QDir().mkpath(flagsFolder());
    EXPECT_TRUE(runFlagFile().startsWith(env->home() + QStringLiteral("/.Quillmere/.guide/")));
    EXPECT_FALSE(QFile::exists(runFlagFile()));

    // The installed file holds guide = 0 and no KeyBoard key, so the values 1 and 3 read back
    // below can only come from the save itself.
    ASSERT_TRUE(platform::writePropertyList(installedFlagFile(), {{QStringLiteral("guide"), qlonglong(0)}}));
    // The bytes are kept to show that the installed file serves as a source and is never written
    // to.
    const QByteArray installed = readFile(installedFlagFile());
    ASSERT_TRUE(SaveGuideOpenConfig(3));
    QVariantMap flags;
    ASSERT_TRUE(platform::readPropertyList(runFlagFile(), flags));
    EXPECT_EQ(flags.value(QStringLiteral("guide")).toInt(), 1);
    EXPECT_EQ(flags.value(QStringLiteral("KeyBoard")).toInt(), 3);
    EXPECT_EQ(readFile(installedFlagFile()), installed);

    // A key the guide does not know tells the two sources apart: if the second save started again
    // from the installed file, "other" would be lost, while KeyBoard would still change from 3 to
    // 6.
    flags.insert(QStringLiteral("other"), QStringLiteral("kept"));
    ASSERT_TRUE(platform::writePropertyList(runFlagFile(), flags));
    ASSERT_TRUE(SaveGuideOpenConfig(6));
    ASSERT_TRUE(platform::readPropertyList(runFlagFile(), flags));
    EXPECT_EQ(flags.value(QStringLiteral("KeyBoard")).toInt(), 6);
    EXPECT_EQ(flags.value(QStringLiteral("other")).toString(), QStringLiteral("kept"));

    // A negative guide value makes the save refuse. Comparing bytes, not only values, shows that
    // the file was not even written again with the same content.
    flags.insert(QStringLiteral("guide"), qlonglong(-1));
    ASSERT_TRUE(platform::writePropertyList(runFlagFile(), flags));
    const QByteArray negative = readFile(runFlagFile());
    EXPECT_FALSE(SaveGuideOpenConfig(4));
    EXPECT_EQ(readFile(runFlagFile()), negative);
}

TEST_F(GuideServices, TheRunFlagFileIsReadStrictlyAndResetWithItsOtherKeys)
{
    QDir().mkpath(flagsFolder());
    QDir().mkpath(QFileInfo(runFlagFile()).path());
    EXPECT_EQ(RunFlagValue(QStringLiteral("guide")), 0); // no file
    // A reset needs an existing run file. It reports failure and does not create one, unlike a
    // save, which can start from the installed file.
    EXPECT_FALSE(ResetGuideFlag());
    EXPECT_FALSE(QFile::exists(runFlagFile()));

    // The map mixes bytes, a fraction, a truth value and strings, so a rewrite that turned them
    // all into text would show. The strings also test the reading of numbers: " 7 " counts as 7 in
    // spite of its spaces, "seven" as 0.
    const QVariantMap foreign{{QStringLiteral("guide"), qlonglong(1)},
                              {QStringLiteral("when"), QByteArray("\x01\x02")},
                              {QStringLiteral("count"), 2.5},
                              {QStringLiteral("on"), true},
                              {QStringLiteral("text"), QStringLiteral(" 7 ")},
                              {QStringLiteral("word"), QStringLiteral("seven")}};
    ASSERT_TRUE(platform::writePropertyList(runFlagFile(), foreign));
    EXPECT_EQ(RunFlagValue(QStringLiteral("guide")), 1);
    EXPECT_EQ(RunFlagValue(QStringLiteral("text")), 7);
    EXPECT_EQ(RunFlagValue(QStringLiteral("word")), 0);
    // A missing key reads as 0, as do a missing file and a word, so a caller cannot tell these
    // cases from a stored 0.
    EXPECT_EQ(RunFlagValue(QStringLiteral("missing")), 0);

    ASSERT_TRUE(ResetGuideFlag());
    QVariantMap after;
    ASSERT_TRUE(platform::readPropertyList(runFlagFile(), after));
    // Only guide may differ after the reset. Starting from the written map and changing that one
    // entry checks every other key at once.
    QVariantMap expected = foreign;
    expected.insert(QStringLiteral("guide"), qlonglong(0));
    EXPECT_EQ(after, expected); // each foreign value with its type

    // The launcher's copy of the installed file when the run file is missing.
    QFile::remove(runFlagFile());
    EXPECT_FALSE(EnsureRunFlagFile());
    ASSERT_TRUE(platform::writePropertyList(installedFlagFile(), {{QStringLiteral("guide"), qlonglong(1)}}));
    // Here the installed file is copied byte for byte. No KeyBoard key is added and guide keeps
    // its 1, unlike in SaveGuideOpenConfig.
    EXPECT_TRUE(EnsureRunFlagFile());
    EXPECT_EQ(readFile(runFlagFile()), readFile(installedFlagFile()));
}

// The layout is chosen by calling the combo box's slot with an index: 5 is Italian, 8 Polish and 4
// German. ReLoadConfig then deals with config.xml and Template.xml, and GetKeyBoardInputTemplate
// with the apps folder.
TEST_F(GuideServices, LayoutFilesReplaceTheUsersOnlyWhenCompletelyCopied)
{
    installFiles();
    attach(guideDevice(0x5204, 0x14, {1, 2, 3, 4, 5, 6}));
    MainWindow window;
    // Both files are read after the window is built, so whatever its construction writes is
    // already part of the state compared with later.
    const QByteArray config = readFile(userFile(QStringLiteral("config.xml")));
    const QByteArray templ = readFile(userFile(QStringLiteral("Template.xml")));

    // English (and its kin) leave everything alone.
    window.on_comboBox_key_currentIndexChanged(6);
    window.ReLoadConfig();
    window.GetKeyBoardInputTemplate();
    EXPECT_EQ(readFile(userFile(QStringLiteral("config.xml"))), config);

    // A layout whose template is missing: both files stay as they were.
    window.on_comboBox_key_currentIndexChanged(5);
    // With the template gone only one of the two files could be replaced. The pair has to change
    // together or not at all, and no half-finished config.xml.new may be left behind.
    QFile::remove(agentResources() + QStringLiteral("/Templates/Italian.xml"));
    window.ReLoadConfig();
    EXPECT_EQ(readFile(userFile(QStringLiteral("config.xml"))), config);
    EXPECT_EQ(readFile(userFile(QStringLiteral("Template.xml"))), templ);
    EXPECT_FALSE(QFile::exists(userFile(QStringLiteral("config.xml.new"))));

    // A layout without its defaults folder: apps stays as it was.
    QDir(agentResources() + QStringLiteral("/DefaultApps/Polish")).removeRecursively();
    const QStringList apps = QDir(userFile(QStringLiteral("apps"))).entryList(QDir::Files);
    window.on_comboBox_key_currentIndexChanged(8);
    window.GetKeyBoardInputTemplate();
    EXPECT_EQ(QDir(userFile(QStringLiteral("apps"))).entryList(QDir::Files), apps);

    // German: the user's folder gets exactly the German defaults.
    window.on_comboBox_key_currentIndexChanged(4);
    // The stray file has no counterpart among the German defaults. If the defaults were merely
    // copied over the user's folder, it would survive and the two listings would differ.
    QFile stray(userFile(QStringLiteral("apps/Stray.xml")));
    stray.open(QIODevice::WriteOnly);
    stray.close();
    window.GetKeyBoardInputTemplate();
    EXPECT_EQ(QDir(userFile(QStringLiteral("apps"))).entryList(QDir::Files),
              QDir(agentResources() + QStringLiteral("/DefaultApps/German")).entryList(QDir::Files));
    EXPECT_FALSE(QFile::exists(userFile(QStringLiteral("apps.old"))));
}

// Replacing a file by renaming a new one over it would turn a link into a plain file. The test
// asks for the opposite: new content at the link's target, and the link itself untouched.
TEST_F(GuideServices, ALayoutReplacesLinkedSettingsFilesWhereTheLinksLeadAndKeepsTheLinks)
{
    installFiles();
    attach(guideDevice(0x5204, 0x14, {1, 2, 3, 4, 5, 6}));
    // The user keeps both files in a folder of their own and links them.
    const QString kept = env->home() + QStringLiteral("/dotfiles");
    ASSERT_TRUE(QDir().mkpath(kept));
    for (const QString &name : {QStringLiteral("config.xml"), QStringLiteral("Template.xml")}) {
        // The file has to be moved away first, because QFile::link does not replace a name that is
        // already taken.
        ASSERT_TRUE(QFile::rename(userFile(name), kept + QLatin1Char('/') + name));
        ASSERT_TRUE(QFile::link(kept + QLatin1Char('/') + name, userFile(name)));
    }
    QFile mine(kept + QStringLiteral("/config.xml"));
    ASSERT_TRUE(mine.open(QIODevice::Append));
    mine.write("<!-- mine -->\n");
    mine.close();
    // The added line makes the German template unlike any file the user could already have.
    // Without it, equal content at the end would not prove that a copy took place.
    QFile german(agentResources() + QStringLiteral("/Templates/German.xml"));
    ASSERT_TRUE(german.open(QIODevice::Append));
    german.write("<!-- German -->\n");
    german.close();
    MainWindow window;

    window.on_comboBox_key_currentIndexChanged(4);
    window.ReLoadConfig();
    for (const QString &name : {QStringLiteral("config.xml"), QStringLiteral("Template.xml")}) {
        // For a plain file symLinkTarget returns an empty string, so this fails if the link was
        // replaced as well as if it leads elsewhere.
        EXPECT_EQ(QFileInfo(userFile(name)).symLinkTarget(), kept + QLatin1Char('/') + name) << qPrintable(name);
        EXPECT_FALSE(QFile::exists(kept + QLatin1Char('/') + name + QStringLiteral(".new")));
    }
    // The factory copy took the place of the user's file (the attached
    // device's settings are written into it again at once).
    EXPECT_FALSE(readFile(kept + QStringLiteral("/config.xml")).contains("<!-- mine -->"));
    EXPECT_EQ(readFile(kept + QStringLiteral("/Template.xml")),
              readFile(agentResources() + QStringLiteral("/Templates/German.xml")));
}

// The last argument decides about files that already exist: with false the second copy fails on
// them, with true it goes through. The file in "sub" shows that subfolders are copied too.
TEST(GuideCopy, FoldersAreCopiedInNameOrderAndStopAtTheFirstFailure)
{
    QTemporaryDir dir;
    const QString from = dir.path() + QStringLiteral("/from");
    QDir().mkpath(from + QStringLiteral("/sub"));
    for (const char *name : {"/a.xml", "/B.xml", "/sub/c.xml"}) {
        QFile f(from + QLatin1String(name));
        f.open(QIODevice::WriteOnly);
        f.write(name);
    }
    const QString to = dir.path() + QStringLiteral("/to");
    EXPECT_TRUE(copyDirectoryFiles(from, to, false));
    EXPECT_TRUE(QFile::exists(to + QStringLiteral("/sub/c.xml")));
    EXPECT_FALSE(copyDirectoryFiles(from, to, false)); // the files exist
    EXPECT_TRUE(copyDirectoryFiles(from, to, true));
    // A missing source counts as an empty one: the copy succeeds and still creates the destination
    // folder.
    EXPECT_TRUE(copyDirectoryFiles(dir.path() + QStringLiteral("/missing"), dir.path() + QStringLiteral("/empty"), false));
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/empty")).exists());
}

// QSettings reads an INI value with an unquoted comma as a list, and toString on a list of several
// parts gives an empty string. Comparing whole texts therefore catches entries in the language
// file that lack their quotes.
TEST(GuideTexts, EnglishIniGivesEveryGuideTextBackWhole)
{
    QSettings texts(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/language/English.ini"), QSettings::IniFormat);
    // The codec must be set before the first value is read, or texts beyond ASCII would come out
    // wrong.
    texts.setIniCodec("UTF-8");
    texts.beginGroup(QStringLiteral("language"));
    const struct
    {
        const char *key;
        const char *english;
    } table[] = {
#include "LanguageTexts.inc"
    };
    for (const auto &t : table)
        EXPECT_EQ(texts.value(QLatin1String(t.key)).toString(), QString::fromUtf8(t.english)) << t.key;
}

// The CMake script is run for real into a temporary folder and its output is compared with the
// factory files. In the stroke for Command+z only the last number moves: 6 becomes 13 for French
// and 16 for German, and stays 6 for Italian.
TEST(GuideLayoutFiles, KeyStrokesMoveToWhereTheLayoutHasTheirLetters)
{
    QTemporaryDir dir;
    QProcess cmake;
    // CMake takes in -D definitions only if they stand before -P, so the order of these arguments
    // matters.
    cmake.start(QStringLiteral(QUILLMERE_CMAKE),
                {QStringLiteral("-DQUILLMERE_LAYOUT_SOURCE=" QUILLMERE_SOURCE_DIR "/resources"),
                 QStringLiteral("-DQUILLMERE_LAYOUT_DEST=") + dir.path(), QStringLiteral("-P"),
                 QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/layouts/LayoutFiles.cmake")});
    // False means that the program did not start or ran for more than a minute; the exit code says
    // something only after this has passed.
    ASSERT_TRUE(cmake.waitForFinished(60000));
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAllStandardError().constData();
    auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray factory = read(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/apps/Photoshop.xml"));
    // This also guards the comparisons with factory below: read gives an empty array on failure,
    // and two failed reads would look equal.
    ASSERT_TRUE(factory.contains("Command+z|16777250:55+90:6<"));
    const QByteArray french = read(dir.path() + QStringLiteral("/DefaultApps/French/Photoshop.xml"));
    EXPECT_TRUE(french.contains("Command+z|16777250:55+90:13<"));
    EXPECT_FALSE(french.contains("+90:6<"));
    EXPECT_TRUE(read(dir.path() + QStringLiteral("/DefaultApps/German/Photoshop.xml")).contains("Command+z|16777250:55+90:16<"));
    EXPECT_EQ(read(dir.path() + QStringLiteral("/DefaultApps/Italian/Photoshop.xml")), factory);
    EXPECT_EQ(read(dir.path() + QStringLiteral("/Templates/Spanish.xml")),
              read(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/Template.xml")));
    // Every layout's folder holds every factory file, and nothing else.
    for (const char *layout : {"French", "German", "Italian", "Polish", "Russian", "Spanish"})
        EXPECT_EQ(QDir(dir.path() + QStringLiteral("/DefaultApps/") + QLatin1String(layout)).entryList(QDir::Files),
                  QDir(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/apps")).entryList(QDir::Files));
}

// A single guide entry counts as this process and is not reported. Once a second entry joins it,
// written in small letters, the answer becomes true.
TEST_F(GuideServices, AnotherGuideOfAnyCaseIsFoundButNotThisOne)
{
    processes.running = {{1, QStringLiteral("QuillmereGuide")}, {7, QStringLiteral("QuillmereAgent")}};
    EXPECT_FALSE(MacDriverHandleClass().GetQuillmereGuideRun());
    processes.running << platform::ProcessInfo{42, QStringLiteral("quillmereguide")};
    EXPECT_TRUE(MacDriverHandleClass().GetQuillmereGuideRun());
}

// The application font belongs to the whole process, so it is put back for the tests that follow.
// The checks are EXPECT and not ASSERT, so a failure does not skip that step.
TEST(GuideFont, TheRegularFontItAsksForIsBuiltInAndBecomesTheApplicationFont)
{
    const QFont before = QGuiApplication::font();
    EXPECT_EQ(useApplicationFont(FontFace::Regular), QStringLiteral("Noto Sans"));
    EXPECT_EQ(QGuiApplication::font().family(), QStringLiteral("Noto Sans"));
    QGuiApplication::setFont(before);
}
