// The remote page's rules without a window: key texts, names from paths,
// the sleep choice and the places of the key highlights.

#include "agent/pages/remote/RemotePageRules.h"
#include "agent/store/StoreFixture.h"
#include "common/Bytes.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace quill;
using namespace quill::remotepage;

namespace {

// Id 601 goes under group 6 and every other id under group 2, so the rows with id 3 carry group 2
// as well.
tagKeyNode key(int16_t id, const char *data)
{
    tagKeyNode node;
    node.id = id == 601 ? 6 : 2;
    node.Actid = id;
    putText(node.data, sizeof node.data, data);
    return node;
}

// The language file is process-wide state: SetUp loads the English one before each test and
// TearDown unloads it, so a test may switch it midway without affecting the next.
class RemotePageRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::useLanguageFile(test::sourcePath(QStringLiteral("resources/language/English.ini")));
    }
    void TearDown() override { test::useLanguageFile(QString()); }
};

} // namespace

// The stored data is fields split by "|": a leading number, a name, the keys, then the key codes.
// Each row gives the three texts made from it: the picker's label, its tip and the label for the
// remote's own screen.
TEST_F(RemotePageRules, KeyTexts)
{
    struct Case
    {
        int16_t id;
        const char *data;
        const char *label;
        const char *tip;
        const char *screen;
    };
    // A name wins as label and the keys become the tip, with Command shown as Ctrl and Option as
    // Alt. Without a name the keys are the label too, and the 16 characters of "Ctrl+Shift+Alt+Z"
    // lose their last one while the tip keeps it. Id 3 needs a non-empty third field, or its name
    // is dropped for the fallback.
    const Case cases[] = {
        {2, "2|Copy|Command+C|16777250:55+67:8", "Copy", "Ctrl+C", "Copy"},
        {2, "2||Command+Shift+Z|x", "Ctrl+Shift+Z", "Ctrl+Shift+Z", "Ctrl+Shift+Z"},
        {2, "2||Command+Shift+Option+Z|x", "Ctrl+Shift+Alt+", "Ctrl+Shift+Alt+Z", "Ctrl+Shift+Alt+"},
        {3, "3|Command+Shift|10+1", "Ctrl+Shift", "Ctrl+Shift", "Ctrl+Shift"},
        {3, "3|Command+Option", "catalog", "", "catalog"},
        {3, "3|Command|", "catalog", "", "catalog"},
        {601, "6|1|Krita|/usr/bin/krita", "catalog", "Krita", "Krita"},
        {601, "", "catalog", "", ""},
        {110, "", "catalog", "", "catalog"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        // The fallback name passed in is the word "catalog", so a row that returns it took nothing
        // from the stored data for that text.
        const KeyTexts texts = analyseKey(key(c.id, c.data), QStringLiteral("catalog"));
        EXPECT_EQ(texts.id, c.id);
        EXPECT_EQ(texts.label, QString::fromUtf8(c.label));
        EXPECT_EQ(texts.tip, QString::fromUtf8(c.tip));
        EXPECT_EQ(texts.data, QString::fromUtf8(c.data));
        // The screen shows the label, except for 601, where it shows the program's name from the
        // tip; with empty data that leaves the screen text empty although the label is set.
        EXPECT_EQ(screenLabel(texts), QString::fromUtf8(c.screen));
    }
}

// Ids 2 and 3 are shown by the name in the second argument, 601 by the program in the third, and
// the built-in ids by a text looked up from the id alone.
TEST_F(RemotePageRules, TextsOfAnAssignedKey)
{
    EXPECT_EQ(assignedKeyText(2, QStringLiteral("Undo"), QStringLiteral("Command+Z")), QStringLiteral("Undo"));
    EXPECT_EQ(assignedKeyText(3, QStringLiteral("Command"), QStringLiteral("Command")), QStringLiteral("Command"));
    EXPECT_EQ(assignedKeyText(601, QStringLiteral("Run Application"), QStringLiteral("Krita")), QStringLiteral("Krita"));
    EXPECT_EQ(assignedKeyText(602, QString(), QString()), QStringLiteral("Assistant"));
    EXPECT_EQ(assignedKeyText(605, QString(), QString()), QStringLiteral("Files"));
    EXPECT_EQ(assignedKeyText(601 + 1000, QString(), QString()), QString()) << "no fallback text";
}

// Sets count from 0, so index 2 is C and index 4 is E. On the screen an index without a letter,
// such as 7, gives the bare word, and a stored name replaces the default.
TEST_F(RemotePageRules, SetNames)
{
    EXPECT_EQ(tabName(QString(), 2), QStringLiteral("Set C"));
    EXPECT_EQ(screenSetName(QString(), 2), QStringLiteral("Set C"));
    EXPECT_EQ(screenSetName(QString(), 7), QStringLiteral("Set"));
    EXPECT_EQ(screenSetName(QStringLiteral("Inks"), 2), QStringLiteral("Inks"));
    // With no language file the default set name still appears, and a name ending in "*#" comes
    // back as stored, marker included.
    test::useLanguageFile(QString());
    EXPECT_EQ(tabName(QString(), 4), QStringLiteral("Set E"));
    EXPECT_EQ(tabName(QStringLiteral("Inks*#"), 4), QStringLiteral("Inks*#"));
}

// The extension is cut at the last dot of the last path component: "a.b.c" keeps "a.b", while the
// dot in the folder "my.tools" does not touch "paint".
TEST_F(RemotePageRules, NamesFromAnApplicationsPath)
{
    const char *const table[][2] = {
        {"/Applications/Photo Editor.app", "Photo Editor"},
        {"a.b.c", "a.b"},
        {"/usr/bin/krita", "krita"},
        {"/opt/my.tools/paint", "paint"},
    };
    for (const auto &row : table)
        EXPECT_EQ(shortAppName(QString::fromUtf8(row[0])), QString::fromUtf8(row[1])) << row[0];

    // Known programs are found inside a longer name, with case mattering: "adobe photoshop" comes
    // back unchanged. The result can differ from the words in the input, as for Harmony, so it is
    // a lookup and not just trimming.
    const char *const config[][2] = {
        {"Adobe Photoshop 2024", "Photoshop"},
        {"Photoshop", "Photoshop"},
        {"adobe photoshop", "adobe photoshop"},
        {"SketchBook Pro", "SketchBookPro"},
        {"Autodesk Maya 2024", "Maya"},
        {"Toon Boom Harmony 22 Premium", "HarmonyEssentials"},
        {"Storyboard Pro 22", "StoryboardPro"},
        {"Substance Painter 2023", "Substance Painter"},
        {"Substance Designer", "Substance Designer"},
        {"Maya and ZBrush", "Maya"},
    };
    for (const auto &row : config)
        EXPECT_EQ(configName(QString::fromUtf8(row[0])), QString::fromUtf8(row[1])) << row[0];

    // The key is the shortened name in lower case. The year 2021 and "x64" are dropped, but the
    // two-digit 20 stays part of the name.
    EXPECT_EQ(defaultsKey(QStringLiteral("/Applications/Painter 2021 x64.app")), QStringLiteral("painter"));
    EXPECT_EQ(defaultsKey(QStringLiteral("/Applications/Painter 20.app")), QStringLiteral("painter 20"));
    EXPECT_EQ(defaultsKey(QStringLiteral("/Applications/Adobe Photoshop 2024.app")), QStringLiteral("photoshop"));
}

TEST_F(RemotePageRules, SleepChoice)
{
    // The choice changes every 30 minutes and stops at 304 from 120 up. The edges match division
    // by 30 rounding toward zero: -29 gives 0 and so 305, while -30 gives -1 and no choice.
    const int table[][2] = {{0, 305}, {29, 305}, {-29, 305}, {30, 301}, {45, 301}, {60, 302}, {90, 303},
                            {119, 303}, {120, 304}, {150, 304}, {180, 304}, {-30, 0}};
    for (const auto &row : table)
        EXPECT_EQ(sleepChoice(row[0]), row[1]) << row[0];
}

TEST_F(RemotePageRules, HighlightPlaces)
{
    struct Case
    {
        int orientation;
        int key;
        QPoint at;
    };
    // Orientation 7 is outside 0 to 3 and gives the same place as orientation 0.
    const Case cases[] = {
        {0, 6, {124, 120}}, {0, 1, {73, 11}}, {7, 6, {124, 120}}, {2, 1, {133, 11}},
        {1, 1, {7, 87}}, {1, 8, {76, 188}}, {3, 5, {77, 50}}, {3, 4, {7, 151}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keyHighlightPosition(c.orientation, c.key), c.at) << c.orientation << " " << c.key;
}

// Every key the page highlights sits on the remote's body in the picture of
// its orientation: the body shows on all four sides of each key.
TEST_F(RemotePageRules, EveryKeyOfEachPictureIsOnTheBody)
{
    for (const char *model : {"Remote", "Remote21"}) {
        for (int orientation = 0; orientation < 4; ++orientation) {
            const QString path = QStringLiteral(":/image/Res/%1_%2.png").arg(QLatin1String(model)).arg(orientation);
            const QImage picture(path);
            ASSERT_FALSE(picture.isNull()) << path.toStdString();
            for (int k = 1; k <= 8; ++k) {
                // The position is the top left corner of a 30 by 30 square. Key 6 in orientation 0
                // starts at (124, 120) and covers x 124 to 153, so its side points lie at x 121
                // and 156.
                const QRect keyRect(keyHighlightPosition(orientation, k), QSize(30, 30));
                const QPoint around[] = {{keyRect.left() - 3, keyRect.center().y()},
                                         {keyRect.right() + 3, keyRect.center().y()},
                                         {keyRect.center().x(), keyRect.top() - 3},
                                         {keyRect.center().x(), keyRect.bottom() + 3}};
                // The bounds are checked before the pixel is read, since reading outside a QImage
                // gives no valid colour; alpha 255 means fully opaque.
                for (const QPoint &p : around)
                    EXPECT_TRUE(picture.rect().contains(p) && qAlpha(picture.pixel(p)) == 255)
                        << path.toStdString() << " key " << k << " at " << p.x() << "," << p.y();
            }
        }
    }
}

// Mode 2 takes its text from the language file and has none without it. Mode 4 is described by its
// data: the name if there is one, otherwise its two key combinations joined by a comma.
TEST_F(RemotePageRules, DialModeTexts)
{
    tagRingNode ring;
    ring.id = 2;
    EXPECT_EQ(dialModeLabel(ring), QStringLiteral("Zoom"));
    ring.id = 4;
    EXPECT_EQ(dialModeLabel(ring), QString());
    putText(ring.data, sizeof ring.data, "4||Command+Z|Command+Shift+Z|a|b");
    EXPECT_EQ(dialModeLabel(ring), QStringLiteral("Ctrl+Z,Ctrl+Shift+Z"));
    putText(ring.data, sizeof ring.data, "4|Brush size|[|]|a|b");
    EXPECT_EQ(dialModeLabel(ring), QStringLiteral("Brush size"));
    test::useLanguageFile(QString());
    ring.id = 2;
    EXPECT_EQ(dialModeLabel(ring), QString()) << "no fallback text";

    // Colours outside the table, above or below, get a white border instead of an out-of-range
    // read.
    EXPECT_EQ(colourBorder(5), QStringLiteral("border:2px solid #FFC200;"));
    EXPECT_EQ(colourBorder(12), QStringLiteral("border:2px solid #FFFFFF;"));
    EXPECT_EQ(colourBorder(-1), QStringLiteral("border:2px solid #FFFFFF;"));
}
