// How the settings files spell numbers and texts.

#include "agent/store/XMLValues.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstring>

using namespace quill::xmlvalue;

// Text outside a type's range reads as 0; it is neither clamped nor wrapped. The cases therefore
// come in pairs at each limit: 32767 is kept and 32768 gives 0, -32768 is kept, and -1 gives 0 for
// the unsigned type. Spaces around a number are accepted, while a fraction or a hex prefix makes
// the whole text unreadable.
TEST(XMLValues, Integers)
{
    const struct
    {
        const char *text;
        int16_t value;
    } cases[] = {
        {"8", 8}, {"-3", -3}, {" 12 ", 12}, {"32767", 32767}, {"-32768", -32768},
        {"32768", 0}, {"70000", 0}, {"x", 0}, {"", 0}, {"1.5", 0}, {"0x10", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toInt16(QLatin1String(c.text)), c.value) << c.text;
    EXPECT_EQ(toUInt16(QStringLiteral("65535")), 65535);
    EXPECT_EQ(toUInt16(QStringLiteral("-1")), 0);
    EXPECT_EQ(toUInt16(QStringLiteral("65536")), 0);
    EXPECT_EQ(toInt32(QStringLiteral("-2147483648")), INT32_MIN);
    EXPECT_EQ(toInt32(QStringLiteral("2147483648")), 0);
    EXPECT_EQ(toInt64(QStringLiteral("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(toInt64(QStringLiteral("9223372036854775808")), 0);
    // A flag is not limited to 0 and 1: 2 counts as true, and text that is no number counts as
    // false.
    EXPECT_TRUE(toFlag(QStringLiteral("2")));
    EXPECT_FALSE(toFlag(QStringLiteral("x")));
    // Fractions are dropped towards zero, so -3.5 gives -3 and not -4. Unlike toInt16, a whole
    // number that is too large wraps: 65546 is 65536 + 10 and gives 10.
    EXPECT_EQ(toTruncatedInt16(QStringLiteral("10.9")), 10);
    EXPECT_EQ(toTruncatedInt16(QStringLiteral("-3.5")), -3);
    EXPECT_EQ(toTruncatedInt16(QStringLiteral("65546")), 10); // low 16 bits
    EXPECT_EQ(toTruncatedInt16(QStringLiteral("1e300")), 0);
    // Read as a float first: 16777217 is the float 16777216, whose low 16 bits are 0.
    EXPECT_EQ(toTruncatedInt16(QStringLiteral("16777217")), 0);
}

TEST(XMLValues, Floats)
{
    EXPECT_EQ(toFloat(QStringLiteral("0.7")), 0.7f);
    // Qt's own number parsing accepts "inf", so a value that is not finite has to be turned into 0
    // separately.
    EXPECT_EQ(toFloat(QStringLiteral("inf")), 0.0f);
    EXPECT_EQ(toFloat(QStringLiteral("1,5")), 0.0f); // C locale only
    EXPECT_EQ(floatAttribute(1.0f), QStringLiteral("1"));
    EXPECT_EQ(floatAttribute(0.7f), QStringLiteral("0.7"));
    EXPECT_EQ(floatAttribute(0.1234567f), QStringLiteral("0.123457"));
    EXPECT_EQ(floatAttribute(1e-7f), QStringLiteral("1e-07"));
    // The comparison is exact on purpose. floatText must give back the very same float, whereas
    // floatAttribute above keeps six significant digits and may lose the rest, as 0.1234567 does.
    for (float v : {0.1f, 1234.567f, 1.0f / 3.0f, -0.0001f, 3.4e38f, 1351.0f})
        EXPECT_EQ(floatText(v).toFloat(), v) << floatText(v).toStdString();
}

TEST(XMLValues, TextsAreCutAtACharacterBoundary)
{
    // Room for five bytes and the terminator. "ab" and é take four, and the three bytes of 中 no
    // longer fit, so that character is left out whole instead of being split.
    char small[6];
    putUtf8(small, QString::fromUtf8("ab\xc3\xa9\xe4\xb8\xad"));  // a b é 中: 7 bytes
    EXPECT_STREQ(small, "ab\xc3\xa9");
    putUtf8(small, QStringLiteral("abc"));
    EXPECT_STREQ(small, "abc");
    // The array starts uninitialised and "abc" with its terminator ends at index 3, so a zero in
    // the last byte shows that putUtf8 also clears what lies behind the text.
    EXPECT_EQ(small[5], 0);
    EXPECT_EQ(fromUtf8(small), QStringLiteral("abc"));

    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");  // one character, two UTF-16 units
    // The limit counts UTF-16 units: the text has three, and a cut after two would leave half a
    // surrogate pair, so the emoji goes entirely.
    EXPECT_EQ(leftCharacters(QStringLiteral("a") + emoji, 2), QStringLiteral("a"));
    EXPECT_EQ(leftCharacters(QStringLiteral("abc"), 5), QStringLiteral("abc"));
}

TEST(XMLValues, DocumentTextIsStableAndReadsBack)
{
    const QByteArray source =
        "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<r z=\"1\" a=\"2\" m=\"a&amp;b &quot;c&quot; &#10;d\">"
        "<empty/><text>x &lt; y &amp; \xc3\xa9</text><!-- note --><mixed>one<b>two</b></mixed>"
        "<nest><deeper k=\"v\"><leaf/></deeper></nest></r>";
    QDomDocument document;
    ASSERT_TRUE(document.setContent(source));
    const QByteArray text = documentText(document);
    // Attributes are written sorted by name, because QDom keeps them in no dependable order. The
    // mixed element stays on one line, since white space added there would become part of its
    // text.
    EXPECT_EQ(text,
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<r a=\"2\" m=\"a&amp;b &quot;c&quot; &#10;d\" z=\"1\">\n"
                         "  <empty/>\n"
                         "  <text>x &lt; y &amp; \xc3\xa9</text>\n"
                         "  <!-- note -->\n"
                         "  <mixed>one<b>two</b></mixed>\n"
                         "  <nest>\n"
                         "    <deeper k=\"v\">\n"
                         "      <leaf/>\n"
                         "    </deeper>\n"
                         "  </nest>\n"
                         "</r>\n"));
    QDomDocument again;
    ASSERT_TRUE(again.setContent(text));
    EXPECT_EQ(documentText(again), text);
    // The line break has to be written as a reference: a parser turns a raw one inside an
    // attribute into a space.
    EXPECT_EQ(again.documentElement().attribute(QStringLiteral("m")), QStringLiteral("a&b \"c\" \nd"));
}

// Texts typed or pasted by the user may hold characters no XML file can
// hold; written as they are, the file would no longer parse.
TEST(XMLValues, CharactersNoXmlFileCanHoldAreLeftOut)
{
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    // Halves of a surrogate pair are dropped when they stand alone, yet the same kinds of unit are
    // kept when they form a pair, as in the emoji.
    const struct
    {
        QString text;
        QString written;
    } cases[] = {
        {QStringLiteral("a\x01" "b\x0b" "c\x1f" "d"), QStringLiteral("abcd")},
        {QStringLiteral("tab\tline\nreturn\r"), QStringLiteral("tab\tline\nreturn\r")},
        {QString(QChar(0xFFFE)) + QStringLiteral("x") + QChar(0xFFFF), QStringLiteral("x")},
        {QStringLiteral("lone") + QChar(0xD800) + QStringLiteral("high") + QChar(0xDC00), QStringLiteral("lonehigh")},
        {QStringLiteral("pair") + emoji, QStringLiteral("pair") + emoji},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        QDomDocument document;
        QDomElement root = document.createElement(QStringLiteral("r"));
        document.appendChild(root);
        // The text goes in as an attribute and as content because parsers treat them differently:
        // raw tabs and line breaks in an attribute become spaces, and a raw carriage return in
        // content becomes a line feed.
        root.setAttribute(QStringLiteral("a"), c.text);
        root.appendChild(document.createTextNode(c.text));

        QDomDocument again;
        ASSERT_TRUE(again.setContent(documentText(document)));
        EXPECT_EQ(again.documentElement().attribute(QStringLiteral("a")), c.written);
        // Text content keeps a carriage return as a reference; no line-end folding.
        EXPECT_EQ(again.documentElement().text(), c.written);
    }
}

// A CDATA section or a declared single-byte encoding must not cost a
// character, nor leave a file that no longer parses.
TEST(XMLValues, CDataAndDeclaredEncodingsReadBackWhole)
{
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    // Each part is a separate hazard: 日本 and the emoji do not exist in the two single-byte
    // encodings, "]]>" would end a CDATA section early, and U+0001 is not allowed in XML at all.
    // Only the last may be missing from readBack.
    const QString value = QStringLiteral("日本 é ]]> x") + QChar(0x01) + emoji;
    const QString readBack = QStringLiteral("日本 é ]]> x") + emoji;
    for (const char *encoding : {"UTF-8", "ISO-8859-1", "windows-1252"}) {
        SCOPED_TRACE(encoding);
        QDomDocument document;
        document.appendChild(document.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"%1\"").arg(QLatin1String(encoding))));
        QDomElement root = document.createElement(QStringLiteral("r"));
        document.appendChild(root);
        root.setAttribute(QStringLiteral("a"), value);
        QDomElement text = document.createElement(QStringLiteral("t"));
        text.appendChild(document.createTextNode(value));
        root.appendChild(text);
        QDomElement cdata = document.createElement(QStringLiteral("c"));
        cdata.appendChild(document.createCDATASection(value));
        root.appendChild(cdata);
        QDomElement plain = document.createElement(QStringLiteral("p"));
        plain.appendChild(document.createCDATASection(QStringLiteral("a < b")));
        root.appendChild(plain);

        const QByteArray bytes = documentText(document);
        EXPECT_TRUE(bytes.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(encoding)).toLatin1()));
        EXPECT_TRUE(bytes.contains("<p><![CDATA[a < b]]></p>")); // a section the file can hold stays one
        QDomDocument again;
        QXmlStreamReader reader(bytes); // the store's reader: it reads references past U+FFFF whole
        ASSERT_TRUE(again.setContent(&reader, false));
        const QDomElement r = again.documentElement();
        EXPECT_EQ(r.attribute(QStringLiteral("a")), readBack);
        EXPECT_EQ(r.firstChildElement(QStringLiteral("t")).text(), readBack);
        EXPECT_EQ(r.firstChildElement(QStringLiteral("c")).text(), readBack);
        EXPECT_EQ(documentText(again), bytes);
    }
}

TEST(XMLValues, TheFactoryFilesAreInTheStoresOwnLayout)
{
    for (const char *name : {"resources/config.xml", "resources/Template.xml"}) {
        QFile file(QStringLiteral(QUILLMERE_SOURCE_DIR "/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        QDomDocument document;
        ASSERT_TRUE(document.setContent(bytes)) << name;
        // Whoever edits these two files must keep the layout checked above, with two-space
        // indents, sorted attributes and a final line break, or this byte comparison fails.
        EXPECT_EQ(documentText(document), bytes) << name;
    }
}
