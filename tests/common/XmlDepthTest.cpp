// The depth rule every XML and property-list reader applies: what no parser
// may be led by deeper than the limit, in both the byte scan and the
// streaming reader it leaves other encodings to.

#include "common/XmlDepth.h"
#include "support/CraftedXml.h"

#include <QTextCodec>
#include <gtest/gtest.h>

using namespace quill;

namespace {

QByteArray nested(int levels, const QByteArray &open = "<a>", const QByteArray &close = "</a>")
{
    return open.repeated(levels) + close.repeated(levels);
}

QByteArray utf16(const QByteArray &utf8)
{
    return QTextCodec::codecForName("UTF-16")->fromUnicode(QString::fromUtf8(utf8)); // with its byte order mark
}

} // namespace

TEST(XmlDepthRule, EveryWayDeeperThanTheLimitIsRefusedAndPlainDocumentsPass)
{
    const int limit = 64;
    const QByteArray plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                             "<plist version=\"1.0\"><dict><key>a</key><array/></dict></plist>\n";
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool refused;
        bool tooDeep;
    } cases[] = {
        {"64 levels", nested(64), false, false},
        {"a property list with its document type", plist, false, false},
        {"markup inside comments, CDATA and instructions",
         "<r><!--" + nested(100) + "--><![CDATA[" + nested(100) + "]]><?pi " + nested(100) + "?><e x='1' y=\"2\"/></r>",
         false, false},
        {"64 levels in UTF-16", utf16(nested(64)), false, false},
        {"65 levels", nested(65), true, true},
        {"65 levels in UTF-16", utf16(nested(65)), true, true},
        {"a document type with an internal subset", test::subsetPropertyList(), true, false},
        {"chained entities after a quoted \">\"", test::entityDocument("r"), true, false},
        {"chained entities in UTF-16", utf16(test::entityDocument("r")), true, false},
        {"a subset after a quoted \"[\"", "<!DOCTYPE r SYSTEM \"x[\" [ <!ENTITY e \"<d/>\"> ]><r>&e;</r>", true, false},
        {"an entity declared outside a document type", "<!ENTITY e \"<d/>\"><r>&e;</r>", true, false},
        // A reader that took a closing tag for whatever is open would nest
        // these 100 levels; the rule refuses what matches no open element.
        {"closing tags that match nothing", QByteArray("<a></x>").repeated(100), true, false},
        {"a \">\" inside a quoted value", "<r>" + QByteArray("<a v='>'/>").repeated(100) + "</r>", true, false},
        {"a \"<\" inside a quoted value", "<r><a v='<a>'>x</a></r>", true, false},
        {"UTF-16 that does not parse", utf16("<r><a></r>"), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        XmlRefusal why;
        EXPECT_EQ(XmlRefused(c.bytes, limit, why), c.refused) << why.reason.toStdString();
        EXPECT_EQ(why.tooDeep, c.tooDeep);
        EXPECT_EQ(why.reason.isEmpty(), !c.refused);
        if (c.refused) {
            EXPECT_GT(why.line, 0);
            EXPECT_GT(why.column, 0);
        }
    }
}

TEST(XmlDepthRule, ARefusalSaysTheLineAndColumnOfTheFirstElementTooDeep)
{
    const QByteArray text = "<?xml version=\"1.0\"?>\n<r>\n  " + nested(70, "<é>", "</é>") + "\n</r>\n";
    // The 64th "<é>" opens the 65th level: the byte scan names where it
    // starts, the streaming reader the column it stopped at, just after it.
    const int tagStart = 2 + 63 * 3 + 1;
    const struct
    {
        QByteArray bytes;
        int column;
    } forms[] = {{text, tagStart}, {utf16(text), tagStart + 2}};
    for (const auto &form : forms) {
        XmlRefusal why;
        ASSERT_TRUE(XmlRefused(form.bytes, 64, why));
        EXPECT_TRUE(why.tooDeep);
        EXPECT_EQ(why.line, 3);
        EXPECT_EQ(why.column, form.column);
    }
}
