/*
 * Exercises the reader of remote profiles on small XML texts, without a store or a settings file.
 * ReadRemoteProfile fills a record the caller already holds, so the tests put old values in first
 * and check which ones survive. Others offer it too much input or numbers out of range. Ring, dial
 * mode and current set are also read through their own functions.
 */
#include "agent/store/RemoteProfileReader.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace quill;

namespace {

// The document comes from the caller, so it is still there while the returned element is in use.
QDomElement parse(QDomDocument &document, const QString &xml)
{
    EXPECT_TRUE(document.setContent(xml));
    return document.documentElement();
}

// Repeats the text unchanged, so the results can be passed to arg together.
QString repeated(const QString &part, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += part;
    return s;
}

} // namespace

TEST(RemoteProfileReader, ReadsSetsKeysAndDialModes)
{
    QDomDocument document;
    // Just set 2 is in the file. Its second key has no text, and the second mode has a text that
    // its id does not allow.
    QDomElement profile = parse(document, QStringLiteral(
        "<App><path>/x</path>"
        "<K id='3'><Set id='2' enable='1' name='Brushes'><k id='1' Actid='7'>ctrl+z</k><k id='2' Actid='8'/></Set></K>"
        "<R wid='3'><r id='4' color='5' orderid='2' colorbright='3' speed='4' enable='1' name='Zoom'>zoom in</r>"
        "<r id='1' name='Scroll'>ignored text</r></R></App>"));

    auto node = std::make_unique<tagRemoteAppConfigNode>();
    // Old values for the fields the reader must leave alone. The file has its own path and a K id
    // of 3, so taking over either would show below.
    std::strcpy(node->path, "/keep");
    std::strcpy(node->Sets[2].Keys[1].data, "old");
    node->CurSet = 4;
    node->AppId = 9;
    EXPECT_TRUE(ReadRemoteProfile(profile, *node, EmptyKeyText::Keep));

    EXPECT_STREQ(node->path, "/keep");
    EXPECT_EQ(node->CurSet, 4);
    EXPECT_EQ(node->AppId, 9);
    EXPECT_TRUE(node->Sets[2].enable);
    EXPECT_STREQ(node->Sets[2].name, "Brushes");
    EXPECT_EQ(node->Sets[2].Keys[0].Actid, 7);
    EXPECT_STREQ(node->Sets[2].Keys[0].data, "ctrl+z");
    // Keep leaves the old text of a key whose element is empty, while the attributes of that
    // element are still read.
    EXPECT_STREQ(node->Sets[2].Keys[1].data, "old");
    EXPECT_EQ(node->wid, 3);
    EXPECT_EQ(node->Rings[0].id, 4);
    EXPECT_EQ(node->Rings[0].color, 5);
    EXPECT_EQ(node->Rings[0].orderid, 2);
    EXPECT_EQ(node->Rings[0].colorbright, 3);
    EXPECT_EQ(node->Rings[0].speed, 4);
    EXPECT_TRUE(node->Rings[0].enable);
    EXPECT_STREQ(node->Rings[0].name, "Zoom");
    EXPECT_STREQ(node->Rings[0].data, "zoom in");
    // The modes are placed by position: this element has id 1 and still goes to the second place.
    EXPECT_STREQ(node->Rings[1].name, "Scroll");
    EXPECT_STREQ(node->Rings[1].data, "") << "a mode of another group takes no data";

    // The import clears a key whose element has no text.
    EXPECT_TRUE(ReadRemoteProfile(profile, *node, EmptyKeyText::Clear));
    EXPECT_STREQ(node->Sets[2].Keys[1].data, "");
}

// Gives the reader more than the record can hold and checks both the bytes around the record and
// the last places inside it.
TEST(RemoteProfileReader, NothingIsWrittenOutsideTheRecord)
{
    // 30 keys for 20 places, 10 modes for 4, and a name of 20000 bytes for a buffer of 2560.
    QString keys = repeated(QStringLiteral("<k id='1' Actid='2'>x</k>"), 30);
    QString modes = repeated(QStringLiteral("<r id='4' name='m'>d</r>"), 10);
    QString longName = repeated(QStringLiteral("\u00e9"), 10000);  // two bytes each
    QDomDocument document;
    QDomElement profile = parse(document, QStringLiteral(
        "<P><K><Set id='9' enable='1' name='bad'><k Actid='5'/></Set><Set id='-1'/>"
        "<Set id='4' name='%1'>%2</Set></K><R wid='1'>%3</R></P>").arg(longName, keys, modes));

    // Filled areas on both sides of the record reveal a write past either end.
    struct Guarded
    {
        char before[64];
        tagRemoteAppConfigNode node;
        char after[64];
    };
    auto g = std::make_unique<Guarded>();
    std::memset(g->before, 0x5A, sizeof g->before);
    std::memset(g->after, 0x5A, sizeof g->after);
    EXPECT_TRUE(ReadRemoteProfile(profile, g->node, EmptyKeyText::Clear));

    for (char c : g->before)
        ASSERT_EQ(c, 0x5A);
    for (char c : g->after)
        ASSERT_EQ(c, 0x5A);
    // The set with id 9 is enabled in the file. It must be skipped with its key and must not turn
    // up in one of these sets.
    for (int s = 0; s < 4; ++s)
        EXPECT_FALSE(g->node.Sets[s].enable) << "set " << s;
    // Key 19 is the last place; the ten keys after it are dropped.
    EXPECT_EQ(g->node.Sets[4].Keys[19].Actid, 2);
    // Cut at a character boundary: 2559 bytes hold 1279 two-byte characters.
    EXPECT_EQ(std::strlen(g->node.Sets[4].name), 2558u);
    EXPECT_EQ(QString::fromUtf8(g->node.Sets[4].name), repeated(QStringLiteral("\u00e9"), 1279));
    EXPECT_STREQ(g->node.Rings[3].data, "d");
}

// The result is false when the element has neither K nor R, which lets a caller tell an empty
// profile from one that was read.
TEST(RemoteProfileReader, ProfileWithoutKOrRReadsNothing)
{
    QDomDocument document;
    auto node = std::make_unique<tagRemoteAppConfigNode>();
    EXPECT_FALSE(ReadRemoteProfile(parse(document, QStringLiteral("<App><path>/a</path></App>")), *node,
                                   EmptyKeyText::Keep));
}

TEST(RemoteProfileReader, IndexesComeInRange)
{
    struct Case
    {
        const char *attributes;
        int color, colorbright, orderid, speed;
    };
    // Numbers outside the range move to its nearest end: color 8 becomes 7 and orderid 0 becomes
    // 1. The ranges are 0 to 7, 0 to 3, 1 to 4 and 1 to 5. A missing attribute gives the lowest
    // value.
    const Case cases[] = {
        {"color='7' colorbright='3' orderid='4' speed='5'", 7, 3, 4, 5},
        {"color='8' colorbright='9' orderid='5' speed='6'", 7, 3, 4, 5},
        {"color='-1' colorbright='-4' orderid='0' speed='0'", 0, 0, 1, 1},
        {"", 0, 0, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attributes);
        QDomDocument document;
        // A new ring for each row, so no value of the row before can pass for a result.
        tagRingNode ring;
        ReadRemoteRing(parse(document, QStringLiteral("<r %1/>").arg(QLatin1String(c.attributes))), ring);
        EXPECT_EQ(ring.color, c.color);
        EXPECT_EQ(ring.colorbright, c.colorbright);
        EXPECT_EQ(ring.orderid, c.orderid);
        EXPECT_EQ(ring.speed, c.speed);
    }
    // Unlike the ring values, a dial mode outside 1 to 4 falls back to 1 and not to the nearest
    // end: "5" gives 1, not 4. The current set below does the same with 0.
    for (const char *wid : {"0", "5", "-1", "x", ""})
        EXPECT_EQ(ReadDialMode(QLatin1String(wid)), 1) << wid;
    EXPECT_EQ(ReadDialMode(QStringLiteral("4")), 4);
    for (const char *set : {"5", "-1", "x", ""})
        EXPECT_EQ(ReadCurrentSet(QLatin1String(set)), 0) << set;
    EXPECT_EQ(ReadCurrentSet(QStringLiteral("4")), 4);
}
