// Property lists, the system version, and reading key codes back from keysyms.

#include "platform/MacKeyCodes.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "support/TempEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>

using namespace quill;
using namespace quill::platform;

TEST(PropertyLists, RoundTripEveryValueKindAndRefuseDamagedFiles)
{
    test::TempEnvironment env;
    const QString path = env.path() + QStringLiteral("/a.plist");
    const QVariantMap written{
        {QStringLiteral("text"), QStringLiteral("Grüße")},
        {QStringLiteral("flag"), true},
        {QStringLiteral("number"), 42},
        {QStringLiteral("real"), 1.5},
        {QStringLiteral("data"), QByteArray("\x00\x01\xFF", 3)},
        {QStringLiteral("list"), QVariantList{QStringLiteral("a"), 2}},
        {QStringLiteral("dict"), QVariantMap{{QStringLiteral("inner"), QStringLiteral("x")}}},
    };
    ASSERT_TRUE(writePropertyList(path, written));
    QVariantMap read;
    ASSERT_TRUE(readPropertyList(path, read));
    EXPECT_EQ(read.value(QStringLiteral("text")).toString(), QStringLiteral("Grüße"));
    EXPECT_EQ(read.value(QStringLiteral("flag")).toBool(), true);
    EXPECT_EQ(read.value(QStringLiteral("number")).toInt(), 42);
    EXPECT_DOUBLE_EQ(read.value(QStringLiteral("real")).toDouble(), 1.5);
    EXPECT_EQ(read.value(QStringLiteral("data")).toByteArray(), QByteArray("\x00\x01\xFF", 3));
    EXPECT_EQ(read.value(QStringLiteral("list")).toList().value(1).toInt(), 2);
    EXPECT_EQ(read.value(QStringLiteral("dict")).toMap().value(QStringLiteral("inner")).toString(), QStringLiteral("x"));

    const struct
    {
        const char *name;
        QByteArray bytes;
    } damaged[] = {
        {"garbage", QByteArray("not a plist at all")},
        {"cut short", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>")},
        {"an array", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>")},
        {"empty", QByteArray()},
    };
    for (const auto &d : damaged) {
        SCOPED_TRACE(d.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(d.bytes);
        f.close();
        QVariantMap kept{{QStringLiteral("kept"), 1}};
        EXPECT_FALSE(readPropertyList(path, kept));
        EXPECT_EQ(kept.size(), 1);
    }
    QVariantMap none;
    EXPECT_FALSE(readPropertyList(env.path() + QStringLiteral("/missing.plist"), none));
}

TEST(PropertyLists, TheSystemVersionComesFromTheRootElseTheSystem)
{
    test::TempEnvironment env;
    EXPECT_EQ(systemVersion(), QSysInfo::productVersion());
    const QString dir = systemPath(QStringLiteral("/System/Library/CoreServices"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(writePropertyList(dir + QStringLiteral("/SystemVersion.plist"),
                                  {{QStringLiteral("ProductVersion"), QStringLiteral("10.15.7")}}));
    EXPECT_EQ(systemVersion(), QStringLiteral("10.15.7"));
}

TEST(MacKeyCodes, KeysymsReadBackToTheTablesCodes)
{
    const struct
    {
        uint32_t keysym;
        int code;
    } rows[] = {{'a', 0}, {'A', 0}, {'s', 1}, {'5', 23}, {0xFF09, 48}, {0xFF8D, 0x34}, {0xFFBE, 0x7A}, {0x20AC, -1}};
    for (const auto &r : rows)
        EXPECT_EQ(macKeyCodeForKeysym(r.keysym), r.code) << std::hex << r.keysym;
    // Every code the table names reads back to itself or to an earlier code
    // of the same keysym.
    for (int code = 0; code < 128; ++code) {
        const uint32_t keysym = keysymForMacKeyCode(uint16_t(code));
        if (keysym) {
            EXPECT_EQ(keysymForMacKeyCode(uint16_t(macKeyCodeForKeysym(keysym))), keysym) << code;
        }
    }
}
