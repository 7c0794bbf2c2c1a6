// Choosing the language and opening the language files.

#include "agent/shell/LanguageSetup.h"
#include "agent/store/GlobalData.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quill;

// Each row pairs a list of preferred codes with the name expected for it. Only the first code
// counts: "fr" before "de" gives French. English is the answer for an empty list and for codes
// without a match, including "zh-HK", which names a region but no script, and "DE", since case
// matters.
TEST(LanguageSetup, ChoosesTheLanguageOfTheFirstPreferredCode)
{
    const struct
    {
        QStringList preferred;
        const char *name;
    } cases[] = {
        {{QStringLiteral("en-US")}, "English"},
        {{QStringLiteral("zh-Hans-CN")}, "ChineseSimplified"},
        {{QStringLiteral("zh-Hant-TW")}, "ChineseTraditional"},
        {{QStringLiteral("zh-HK")}, "English"},
        {{QStringLiteral("pt-BR")}, "Portuguese"},
        {{QStringLiteral("es-419")}, "Spanish"},
        {{QStringLiteral("yue")}, "English"},
        {{QStringLiteral("fr"), QStringLiteral("de")}, "French"},
        {{QStringLiteral("DE")}, "English"},
        {{}, "English"},
    };
    for (const auto &test : cases) {
        // All rows share one EXPECT_EQ line, so the trace adds the expected name to a failure.
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ChooseLanguageName(test.preferred), QLatin1String(test.name));
    }
}

TEST(LanguageSetup, ResourcesFolderOfABundle)
{
    EXPECT_EQ(ResourcesFolderOfProgramDir(QStringLiteral("/A/QuillmereAgent.app/Contents/MacOS")),
              QStringLiteral("/A/QuillmereAgent.app/Contents/Resources"));
}

TEST(LanguageSetup, OpensTheLanguageFileWithTheEnglishFallback)
{
    QTemporaryDir dir;
    // Neither QFile::copy nor QFile::open creates folders, so this one must exist first.
    QDir().mkpath(dir.path() + QStringLiteral("/language"));
    QFile::copy(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/language/English.ini"),
                dir.path() + QStringLiteral("/language/English.ini"));
    QFile german(dir.path() + QStringLiteral("/language/German.ini"));
    ASSERT_TRUE(german.open(QIODevice::WriteOnly));
    // The bytes c3 bc are one letter in UTF-8. Read as Latin-1 they would become two characters,
    // and the comparison further down would fail.
    german.write("[language]\nCommon.PenTablet=Stifttablett \xc3\xbc\nCommon.List=a, b\nCommon.Quoted=\"a, b\"\n");
    // Closing flushes the text to disk before it is read back through the settings.
    german.close();

    EXPECT_EQ(LanguageFilePath(dir.path(), QStringLiteral("French")),
              dir.path() + QStringLiteral("/language/English.ini"));
    EXPECT_EQ(LanguageFilePath(dir.path(), QStringLiteral("German")),
              dir.path() + QStringLiteral("/language/German.ini"));

    ASSERT_TRUE(SetupLanguageConfig(dir.path(), QStringLiteral("French")));
    EXPECT_EQ(CGlobalData::LanguageText(QStringLiteral("Common.PenTabletBrisk")), QStringLiteral("Pen Tablet Brisk"));
    EXPECT_EQ(CGlobalData::LanguageText(QStringLiteral("Setting.item4")), QStringLiteral("My Keyvane"));
    EXPECT_EQ(CGlobalData::LanguageText(QStringLiteral("No.such")), QString());
    EXPECT_NE(CGlobalData::Name_Config, nullptr);
    // German.ini exists, so the refusal comes from the configs already being set. The same call
    // succeeds below once both pointers are null.
    EXPECT_FALSE(SetupLanguageConfig(dir.path(), QStringLiteral("German")));

    delete CGlobalData::Language_Config;
    delete CGlobalData::Name_Config;
    CGlobalData::Language_Config = nullptr;
    CGlobalData::Name_Config = nullptr;
    ASSERT_TRUE(SetupLanguageConfig(dir.path(), QStringLiteral("German")));
    EXPECT_EQ(CGlobalData::LanguageText(QStringLiteral("Common.PenTablet")), QString::fromUtf8("Stifttablett \xc3\xbc"));
    // An unquoted comma makes a list, which gives no text.
    EXPECT_EQ(CGlobalData::LanguageText(QStringLiteral("Common.List")), QString());
    EXPECT_EQ(CGlobalData::LanguageText(QStringLiteral("Common.Quoted")), QStringLiteral("a, b"));

    // The pointers are global to the process, so they are cleared for the tests that run
    // afterwards.
    delete CGlobalData::Language_Config;
    delete CGlobalData::Name_Config;
    CGlobalData::Language_Config = nullptr;
    CGlobalData::Name_Config = nullptr;
}
