// Texts from the language file, the English fallback, and names put into
// texts.

#include "agent/widgets/LanguageText.h"

#include "WidgetFixture.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace quill;

TEST(LanguageText, EnglishIniHoldsTheTextsAsWritten)
{
    // Sets up the English texts for this test; languageText() takes no file argument, so the
    // object has to exist before the lookups.
    quill::test::LanguageFile language(quill::test::englishIni());
    // The samples hold characters that a reader of ini files may treat specially: a line break at
    // the start, commas, quotation marks, a double space, markup, square brackets and curly quotes
    // outside ASCII. Each text must come back whole and unchanged.
    const struct
    {
        const char *key;
        QString text;
    } cases[] = {
        {"Common.ResetTips1", QStringLiteral("\nAre you sure to reset ###'s settings in this page?")},
        {"Common.error", QStringLiteral("Import Error,Please connect remote device and select it!")},
        {"MissApp.Tips2", QStringLiteral("If you continue,you must choose an unrelated application to Import.This "
                                         "action will overwrite the current Keyvane settings for that application.")},
        {"ExportFile.Tip5", QStringLiteral("Your settings were successfully exported for the application \"#1\".")},
        {"Preference.ColorApplyTips", QStringLiteral("The color setting is now \"#1\" .")},
        {"TurningOffKeyvaneScreen.Tips1",
         QString::fromUtf8("Are you sure you want to set the Keyvane screen brightness  to \u2018Off\u2019? The "
                           "screen will be black and you won\u2019t be able to see your button names.")},
        {"WiredConnection.Tips3",
         QStringLiteral("<font>Remove wireless dongle and switch to wired connection via the USB cable that came "
                        "with your device. This is necessary for certain remote working environments."
                        "[Learn more]</font>")},
        {"Common.cancel", QStringLiteral("CANCEL")},
        {"WiredConnection.Tips3_lnk", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(languageText(QLatin1String(c.key)), c.text);
    }
}

TEST(LanguageText, AMissingOrEmptyTextKeepsTheEnglish)
{
    {
        // Made without any texts, so the fallback is all there is to return. The inner block ends
        // this object before the English file is set up.
        quill::test::LanguageFile none;
        EXPECT_EQ(languageText(QStringLiteral("Common.ok"), QStringLiteral("OK")), QStringLiteral("OK"));
    }
    quill::test::LanguageFile english(quill::test::englishIni());
    EXPECT_EQ(languageText(QStringLiteral("No.SuchKey"), QStringLiteral("Fallback")), QStringLiteral("Fallback"));
    // This key exists but reads as empty in the test above, so an empty entry is treated like a
    // missing one and gives way to the fallback.
    EXPECT_EQ(languageText(QStringLiteral("WiredConnection.Tips3_lnk"), QStringLiteral("x")), QStringLiteral("x"));
}

TEST(LanguageText, ANameIsShownAsWrittenInPlainAndRichTexts)
{
    // Gives what a reader would see: text that Qt would take for rich is rendered and read back as
    // plain, other text stays as it is. Comparing this leaves insertName free to escape names in
    // whatever way it likes.
    const auto shown = [](const QString &text) {
        if (!Qt::mightBeRichText(text))
            return text;
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    };
    // The second case has a plain text but a name with tags. Inserted raw, the tags would make Qt
    // take the whole text for rich and swallow them. In the third case the name's ampersand and
    // angle brackets must survive inside real markup. The last one replaces both placeholders.
    const struct
    {
        const char *text, *name, *shown;
    } cases[] = {
        {"Exported for \"#1\".", "Krita", "Exported for \"Krita\"."},
        {"Exported for \"#1\".", "<b>x</b>", "Exported for \"<b>x</b>\"."},
        {"<font>Made in <i>#1</i></font>", "a&b <c>", "Made in a&b <c>"},
        {"#1 and #1", "P", "P and P"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(insertName(QString::fromUtf8(c.text), QStringLiteral("#1"), QString::fromUtf8(c.name))),
                  QString::fromUtf8(c.shown));
    }
}
