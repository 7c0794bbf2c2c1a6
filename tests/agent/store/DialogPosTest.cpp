// dialogpos.ini through its one reader and writer.

#include "agent/store/DialogPos.h"
#include "support/TempEnvironment.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace quill;

// Each test builds a temporary home, then drives the dialogpos functions against the ini file
// under it. The first test takes that file from absent to a bare group header to two filled
// groups, so its steps depend on their order. The second stores text with no usable number and
// reads it back through the numeric readers.
TEST(DialogPos, WritersStartTheFileWithTheirGroupAndReadersNeverMakeIt)
{
    test::TempEnvironment env;
    EXPECT_EQ(dialogpos::Path(), env.home() + QStringLiteral("/.Quillmere/dialogpos.ini"));
    EXPECT_EQ(dialogpos::ReadInt(QStringLiteral("hotkey"), QStringLiteral("CustomKey")), 0);
    EXPECT_EQ(dialogpos::Read(QStringLiteral("hotkey"), QStringLiteral("CustomKey")).toString(), QString());
    // Checked after both reads, so a reader that created the file would fail here.
    EXPECT_FALSE(dialogpos::Exists());

    ASSERT_TRUE(dialogpos::Write(QStringLiteral("hotkey"), {}));
    QFile file(dialogpos::Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // An empty value list still writes the header, with no newline after it.
    EXPECT_EQ(file.readAll(), QByteArray("[hotkey]"));
    file.close();

    ASSERT_TRUE(dialogpos::Write(QStringLiteral("hotkey"), {{QStringLiteral("CustomKey"), QStringLiteral("Ctrl+F5")}}));
    ASSERT_TRUE(dialogpos::Write(QStringLiteral("Mabcdef012345"), {{QStringLiteral("2DeskScreenW"), 1920},
                                                                  {QStringLiteral("PannelX"), 12.5f}}));
    // Read after the second group was written, which shows that write kept the first group.
    EXPECT_EQ(dialogpos::Read(QStringLiteral("hotkey"), QStringLiteral("CustomKey")).toString(),
              QStringLiteral("Ctrl+F5"));
    EXPECT_EQ(dialogpos::ReadInt(QStringLiteral("Mabcdef012345"), QStringLiteral("2DeskScreenW")), 1920);
    EXPECT_FLOAT_EQ(dialogpos::ReadFloat(QStringLiteral("Mabcdef012345"), QStringLiteral("PannelX")), 12.5f);
    // Here the file and group exist and just the key is absent, yet the result is still 0.
    EXPECT_EQ(dialogpos::ReadInt(QStringLiteral("Mabcdef012345"), QStringLiteral("1DeskScreenW")), 0);
}

TEST(DialogPos, GarbledValuesReadAsZero)
{
    test::TempEnvironment env;
    ASSERT_TRUE(dialogpos::Write(QStringLiteral("Mabcdef012345"),
                                 {{QStringLiteral("2DeskScreenX"), QStringLiteral("wide")},
                                  {QStringLiteral("PannelW"), QStringLiteral("nan")},
                                  {QStringLiteral("PannelH"), QStringLiteral("inf")}}));
    EXPECT_EQ(dialogpos::ReadInt(QStringLiteral("Mabcdef012345"), QStringLiteral("2DeskScreenX")), 0);
    // Qt's own text conversion accepts "nan" and "inf", so the zeros here need a check for finite
    // values.
    EXPECT_EQ(dialogpos::ReadFloat(QStringLiteral("Mabcdef012345"), QStringLiteral("PannelW")), 0.0f);
    EXPECT_EQ(dialogpos::ReadFloat(QStringLiteral("Mabcdef012345"), QStringLiteral("PannelH")), 0.0f);
}
