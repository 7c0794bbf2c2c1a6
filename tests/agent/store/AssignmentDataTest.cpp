// The assignment data strings: the reader of the four forms, the names shown
// for them, the remote's key labels and the field writer.

#include "agent/store/AssignmentData.h"
#include "agent/store/GlobalData.h"
#include "agent/store/StoreFixture.h"
#include "support/CapturedLog.h"
#include "support/TempEnvironment.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <cstring>

using namespace quill;
namespace a = quill::assignment;

namespace {

class AssignmentData : public ::testing::Test
{
protected:
    test::TempEnvironment env;

    void SetUp() override
    {
        const QString file = env.path() + QStringLiteral("/English.ini");
        {
            QSettings language(file, QSettings::IniFormat);
            language.setIniCodec("UTF-8");
            language.beginGroup(QStringLiteral("language"));
            language.setValue(QStringLiteral("Actions.301"), QStringLiteral("Shift key"));
            language.setValue(QStringLiteral("Custom.*#Save"), QStringLiteral("Save file"));
            language.setValue(QStringLiteral("Actions_break.607"), QStringLiteral("Voice"));
            language.setValue(QStringLiteral("Actions_break.409"), QStringLiteral("Switch"));
        }
        test::useLanguageFile(file);
    }
    void TearDown() override { test::useLanguageFile(QString()); }
};

tagKeyNode node(int16_t group, int16_t id, const char *data)
{
    tagKeyNode n;
    n.id = group;
    n.Actid = id;
    std::strncpy(n.data, data, sizeof n.data - 1);
    return n;
}

} // namespace

TEST_F(AssignmentData, FormsSplitIntoFieldsChordsAndNames)
{
    struct Row
    {
        const char *data;
        int16_t id;
        int fields;
        QVector<KeyChord> chords; // of the last field, for key strokes
        QString shown;
    };
    const Row rows[] = {
        {"2|Copy|Command+c|16777250:55+67:8", 2, 4, {{{16777250, 55}, {67, 8}}}, "Copy"},
        {"2|Two|a,b|65:170,66:11", 2, 4, {{{65, 170}}, {{66, 11}}}, "Two"},
        {"2||a|65:170", 2, 4, {{{65, 170}}}, "A"},
        // Items without exactly one ":" are skipped; an empty chord stays.
        {"2|Odd|x|1:2:3+4:5,,x:y", 2, 4, {{{4, 5}}, {}, {{0, 0}}}, "Odd"},
        {"2||a very long keys text|1:2", 2, 4, {{{1, 2}}}, "a very long key"},
        {"2||Command+Option+Shift+z|1:2", 2, 4, {{{1, 2}}}, "Ctrl+Alt+Shift+"}, // cut after naming
        {"2||fifteen chars!|1:2", 2, 4, {{{1, 2}}}, "fifteen chars!"},
        {"2|*#Save|s|1:1", 2, 4, {{{1, 1}}}, "Save file"},
        {"2|*#Open|o|1:1", 2, 4, {{{1, 1}}}, "*#Open"},    // no translation: as stored
        {"2|a|b", 2, 3, {{}}, "a"},                        // a missing field reads as empty
        {"3|Command+shift|10+1", 3, 3, {}, "Ctrl+Shift key"},
        {"3|Stored texts|2+3", 3, 3, {}, "Alt+Super"},
        {"3|x|10|extra", 3, 4, {}, ""},                    // not the modifiers form
        {"6|1|Notes", 601, 3, {}, "Notes"},
        {"6|1|Mail|/Applications/Mail.app", 601, 4, {}, "Mail"},
        {"", 2, 1, {{}}, ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.data);
        const QStringList f = a::fields(QString::fromUtf8(r.data));
        EXPECT_EQ(f.size(), r.fields);
        if (r.id == 2) {
            EXPECT_EQ(a::readChords(f.size() == 4 ? f.at(3) : QString()), r.chords);
        }
        EXPECT_EQ(a::displayName(r.id, QString::fromUtf8(r.data)), r.shown);
    }
    EXPECT_EQ(a::readModifierCodes(QStringLiteral("10+1+x")), (QVector<short>{10, 1, 0}));
    EXPECT_EQ(a::formTag(a::fields(QStringLiteral("x|y"))), 0);
}

// Stored keys texts keep the design's words; what is shown names the keys
// as a Linux keyboard prints them.
TEST_F(AssignmentData, StoredChordsShowTheLocalKeyNames)
{
    const struct
    {
        const char *stored, *shown;
    } cases[] = {
        {"Command+k", "Ctrl+K"},                   // recorded from Ctrl+K
        {"Command+Shift+z", "Ctrl+Shift+Z"},
        {"Option+f5", "Alt+F5"},
        {"Control+Option+Command+Shift+a", "Super+Alt+Ctrl+Shift+A"},
        {"Shift+Command+", "Shift+Ctrl+"},         // a chord still open while recording
        {"Command", "Ctrl"},                       // a modifier alone
        {"Command+z,Command+Shift+z", "Ctrl+Z,Ctrl+Shift+Z"},
        {"a,b", "A,B"},
        {"pgup,esc,space", "PgUp,Esc,Space"},
        {"Command+,,a", "Ctrl+,,A"},               // the comma key after a modifier
        {",,a", ",,A"},                            // the comma key alone
        {"Command++", "Ctrl++"},
        {"Command+\\", "Ctrl+\\"},
        {"Capture Screen,Command+H", "Capture Screen,Ctrl+H"}, // special entries
        {"UN", "UN"},
        {"MouseWheelUp", "MouseWheelUp"},
        {"Commander", "Commander"},                // a word that only begins like one
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(a::shownKeysText(QString::fromUtf8(c.stored)).toStdString(), c.shown) << c.stored;
    EXPECT_EQ(a::modifierText(a::kModifierCommand), QStringLiteral("Ctrl"));
    EXPECT_EQ(a::modifierText(a::kModifierOption), QStringLiteral("Alt"));
    EXPECT_EQ(a::modifierText(a::kModifierControl), QStringLiteral("Super"));
}

TEST_F(AssignmentData, TheWriterFillsAFieldOrRefusesWithoutCutting)
{
    char field[kKeyNodeDataSize];
    std::memset(field, 'x', sizeof field);

    // 24 two-byte characters take 48 bytes and the field still ends in NUL.
    const QString name = QString(24, QChar(0x00E9));
    ASSERT_TRUE(a::writeField(field, sizeof field, QStringLiteral("2|") + name + QStringLiteral("|e|1:2")));
    EXPECT_EQ(a::readField(field, sizeof field), QStringLiteral("2|") + name + QStringLiteral("|e|1:2"));
    EXPECT_EQ(std::strlen(field), size_t(2 + 48 + 6));
    EXPECT_EQ(field[sizeof field - 1], '\0');

    const QByteArray before(field, sizeof field);
    {
        test::CapturedLog log;
        // One byte too many, and a two-byte character across the last byte.
        EXPECT_FALSE(a::writeField(field, sizeof field, QString(int(sizeof field), QLatin1Char('a'))));
        EXPECT_FALSE(a::writeField(field, sizeof field,
                                   QString(int(sizeof field) - 2, QLatin1Char('a')) + QChar(0x00E9)));
        EXPECT_EQ(log.matching(QStringLiteral("does not fit")).size(), 2);
    }
    EXPECT_EQ(QByteArray(field, sizeof field), before);

    // The longest string a field takes, and a dial mode's field one byte larger.
    EXPECT_TRUE(a::writeField(field, sizeof field, QString(int(sizeof field) - 1, QLatin1Char('a'))));
    char dial[kKeyNodeDataSize + 1];
    EXPECT_TRUE(a::writeField(dial, sizeof dial, QString(int(sizeof field), QLatin1Char('b'))));
    EXPECT_EQ(dial[sizeof dial - 1], '\0');

    // A reader never runs past a field that holds no NUL.
    std::memset(field, 'z', sizeof field);
    EXPECT_EQ(a::readField(field, sizeof field).size(), int(sizeof field));
}

TEST_F(AssignmentData, RemoteKeyLabels)
{
    struct Row
    {
        tagKeyNode key;
        QString label;
    };
    const Row rows[] = {
        {node(6, 601, "6|1|Painter|/usr/bin/painter"), "Painter"},
        {node(2, 2, "2|Copy|Command+c|16777250:55+67:8"), "Copy"},
        {node(2, 2, "2||Command+c|16777250:55+67:8"), ""},          // the keys text is not used
        {node(3, 3, "3|Command+shift|10+1"), "Ctrl+Shift key"},  // named afresh
        {node(3, 3, "3|Stored|"), "Stored"},
        {node(2, 2, "2|Copy"), ""},
        {node(6, 602, ""), "Voice"},
        {node(4, 409, ""), "Switch"},
        {node(5, 505, ""), ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.key.data);
        EXPECT_EQ(a::remoteItemLabel(r.key), r.label);
    }
}

TEST(EnglishTexts, EveryFunctionDialModeAndSetHasItsText)
{
    test::useLanguageFile(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources/language/English.ini"));
    const int catalog[] = {1,   2,   3,   4,   5,   6,   7,   9,   10,  101, 102, 103, 104, 105, 401, 402, 403,
                           404, 405, 407, 409, 412, 413, 501, 502, 503, 504, 505, 506, 507, 508, 509, 514, 515,
                           516, 517, 601, 607, 608, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310};
    QStringList missing;
    for (int id : catalog) {
        if (CGlobalData::LanguageText(QStringLiteral("Actions.%1").arg(id)).isEmpty())
            missing << QStringLiteral("Actions.%1").arg(id);
        if (id > 6 && id < 300 && CGlobalData::LanguageText(QStringLiteral("Actions_break.%1").arg(id)).isEmpty())
            missing << QStringLiteral("Actions_break.%1").arg(id);
        if (id > 400 && CGlobalData::LanguageText(QStringLiteral("Actions_break.%1").arg(id)).isEmpty())
            missing << QStringLiteral("Actions_break.%1").arg(id);
    }
    for (int ring = 0; ring <= 6; ++ring)
        if (CGlobalData::LanguageText(QStringLiteral("RemoteRing.%1").arg(ring)).isEmpty())
            missing << QStringLiteral("RemoteRing.%1").arg(ring);
    for (char set = 'A'; set <= 'E'; ++set)
        if (CGlobalData::LanguageText(QStringLiteral("RemoteWidget.Set") + QLatin1Char(set)).isEmpty())
            missing << QStringLiteral("RemoteWidget.Set") + QLatin1Char(set);
    EXPECT_EQ(missing, QStringList());

    tagKeyNode voice;
    voice.Actid = 602;
    EXPECT_EQ(a::remoteItemLabel(voice), CGlobalData::LanguageText(QStringLiteral("Actions_break.607")));
    EXPECT_EQ(a::displayName(3, QStringLiteral("3|x|10+1+4")), QStringLiteral("Ctrl+Shift+Space"));
    // The single modifier keys of the catalog read as this system's keys.
    EXPECT_EQ(a::functionText(310), QStringLiteral("Ctrl"));
    EXPECT_EQ(a::functionText(302), QStringLiteral("Alt"));
    EXPECT_EQ(a::functionText(303), QStringLiteral("Super"));
    EXPECT_EQ(a::functionText(301), QStringLiteral("Shift"));
    test::useLanguageFile(QString());
}
