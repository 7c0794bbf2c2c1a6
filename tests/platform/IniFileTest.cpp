// INI files as QSettings reads and writes them: what the store writes reads
// back the same through QSettings, what QSettings wrote reads back the same
// here, and a write leaves every line it does not name as it was.

#include "platform/IniFile.h"
#include "support/TempEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

using namespace quill;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to the callers.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The values every writer here stores: numbers, and texts that need QSettings'
// quoting and escapes.
const ini::Values kValues = {
    {QStringLiteral("x"), 1920},
    {QStringLiteral("negative"), -35},
    {QStringLiteral("PannelX"), 12.5f},
    {QStringLiteral("CustomKey"), QStringLiteral("Ctrl+,")},
    {QStringLiteral("semicolon"), QStringLiteral("a;b")},
    {QStringLiteral("equals"), QStringLiteral("a=b")},
    {QStringLiteral("quotes"), QStringLiteral("say \"hi\" \\ there")},
    {QStringLiteral("spaces"), QStringLiteral(" both ends ")},
    {QStringLiteral("accented"), QStringLiteral("Grüße é1")},
    {QStringLiteral("control"), QStringLiteral("tab\there\nline")},
    {QStringLiteral("at"), QStringLiteral("@Variant(not one)")},
    {QStringLiteral("empty"), QString()},
};

} // namespace

TEST(IniFile, WhatItWritesQSettingsReadsTheSameAndSoDoesIt)
{
    test::TempEnvironment env;
    const QString path = env.path() + QStringLiteral("/written.ini");
    ASSERT_TRUE(ini::WriteValues(path, QStringLiteral("Mabcdef012345"), kValues));
    // A second write to the same file has to keep the group written before it, since the loop
    // below still looks for every value there.
    ASSERT_TRUE(ini::WriteValues(path, QStringLiteral("General"), {{QStringLiteral("ShowOffKeyvaneScreen"), 2}}));
    const QSettings settings(path, QSettings::IniFormat);
    for (const auto &value : kValues) {
        SCOPED_TRACE(value.first.toStdString());
        const QString key = QStringLiteral("Mabcdef012345/") + value.first;
        // An INI file holds text, so a number can come back as a string; both sides are compared
        // as text, 1920 as "1920".
        EXPECT_EQ(settings.value(key).toString(), value.second.toString());
        EXPECT_EQ(ini::ReadValue(path, QStringLiteral("Mabcdef012345"), value.first).toString(), value.second.toString());
    }
    // "General" holds what QSettings keeps outside any group.
    EXPECT_EQ(settings.value(QStringLiteral("ShowOffKeyvaneScreen")).toInt(), 2);
    // Without a fallback a missing key gives an invalid QVariant; with one, as on the next check,
    // the fallback comes back even when the whole group is missing.
    EXPECT_FALSE(ini::ReadValue(path, QStringLiteral("Mabcdef012345"), QStringLiteral("missing")).isValid());
    EXPECT_EQ(ini::ReadValue(path, QStringLiteral("other"), QStringLiteral("x"), 7).toInt(), 7);
}

TEST(IniFile, WhatQSettingsWroteReadsTheSameAndUnnamedLinesStay)
{
    test::TempEnvironment env;
    const QString path = env.path() + QStringLiteral("/qsettings.ini");
    {
        // The inner scope matters: QSettings writes its pending changes at the latest when it is
        // destroyed, and the file is read right after.
        QSettings settings(path, QSettings::IniFormat);
        for (const auto &value : kValues)
            settings.setValue(QStringLiteral("Mabcdef012345/") + value.first, value.second);
        // This group shares its name with the section QSettings uses for keys without a group.
        // QSettings writes it as %General to keep the two apart, so inner and top are looked up
        // under different names below.
        settings.setValue(QStringLiteral("General/inner"), QStringLiteral("a group named General"));
        settings.setValue(QStringLiteral("top"), 5);
        // The length is given explicitly, so the array is built from exactly two bytes and not
        // from a terminated string.
        settings.setValue(QStringLiteral("bytes"), QByteArray("\x01\x02", 2));
    }
    const QByteArray before = readAll(path);
    for (const auto &value : kValues) {
        SCOPED_TRACE(value.first.toStdString());
        const QVariant read = ini::Value(before, QStringLiteral("Mabcdef012345"), value.first);
        EXPECT_EQ(read.toString(), value.second.toString());
    }
    // A float QSettings keeps as a binary @Variant reads back as that float.
    EXPECT_EQ(ini::Value(before, QStringLiteral("Mabcdef012345"), QStringLiteral("PannelX")).userType(),
              int(QMetaType::Float));
    EXPECT_EQ(ini::Value(before, QStringLiteral("General"), QStringLiteral("top")).toInt(), 5);
    EXPECT_EQ(ini::Value(before, QStringLiteral("%General"), QStringLiteral("inner")).toString(),
              QStringLiteral("a group named General"));
    EXPECT_EQ(ini::Value(before, QStringLiteral("General"), QStringLiteral("bytes")).toByteArray(),
              QByteArray("\x01\x02", 2));

    // One key changed, one added, one group added: every other line as it was.
    const QByteArray after = ini::WithValues(before, QStringLiteral("Mabcdef012345"),
                                             {{QStringLiteral("x"), 1024}, {QStringLiteral("y"), 600}});
    // WithValues works on bytes in memory and returns new ones, so before is still the untouched
    // original to compare with, and more carries both edits.
    const QByteArray more = ini::WithValues(after, QStringLiteral("position"), {{QStringLiteral("1x"), 40}});
    QList<QByteArray> expected = before.split('\n');
    const int x = expected.indexOf("x=1920");
    // indexOf gives -1 when no line is exactly x=1920, and the next line would then index outside
    // the list.
    ASSERT_GE(x, 0);
    expected[x] = "x=1024";
    QList<QByteArray> written = more.split('\n');
    // Takes out the three added lines, so what is left of the result must equal the original with
    // only x changed, in the same order.
    written.removeAll("y=600");
    written.removeAll("[position]");
    written.removeAll("1x=40");
    // Blank lines are dropped on both sides, so the comparison does not depend on the spacing
    // around an added group.
    expected.removeAll(QByteArray());
    written.removeAll(QByteArray());
    EXPECT_EQ(written, expected);
    // The edited bytes are written out by hand, not through WriteValues, so QSettings parses
    // exactly what WithValues returned.
    ASSERT_TRUE(QFile::remove(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(more);
    file.close();
    const QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Mabcdef012345/x")).toInt(), 1024);
    EXPECT_EQ(settings.value(QStringLiteral("Mabcdef012345/y")).toInt(), 600);
    EXPECT_EQ(settings.value(QStringLiteral("position/1x")).toInt(), 40);
    // Its line was not named in either edit, so the binary form QSettings chose has to come
    // through intact.
    EXPECT_FLOAT_EQ(settings.value(QStringLiteral("Mabcdef012345/PannelX")).toFloat(), 12.5f);
    EXPECT_EQ(settings.value(QStringLiteral("top")).toInt(), 5);
}

TEST(IniFile, ANewFileStartsWithItsGroupAndAFileItCannotReadIsLeftAlone)
{
    test::TempEnvironment env;
    const QString path = env.path() + QStringLiteral("/folder/new.ini");
    // The test does not create the folder itself, and the value list is empty: the write still
    // succeeds and leaves just the group's header.
    ASSERT_TRUE(ini::WriteValues(path, QStringLiteral("hotkey"), {}));
    EXPECT_EQ(readAll(path), QByteArray("[hotkey]"));
    ASSERT_TRUE(ini::WriteValues(path, QStringLiteral("hotkey"), {{QStringLiteral("CustomKey"), QStringLiteral("F5")}}));
    // The header had no line end, so the write puts one in before the new key, and again adds none
    // after the last line.
    EXPECT_EQ(readAll(path), QByteArray("[hotkey]\nCustomKey=F5"));

    // A link where the file belongs is neither followed nor replaced.
    const QString target = env.path() + QStringLiteral("/target.ini");
    const QString linked = env.path() + QStringLiteral("/linked.ini");
    {
        // The inner scope closes the file, so its text is on disk before the link is made and the
        // target read.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[g]\nk=1\n");
    }
    ASSERT_TRUE(QFile::link(target, linked));
    // The write reports failure, and both sides stay as they were: the target keeps k=1 and the
    // link is still a link.
    EXPECT_FALSE(ini::WriteValues(linked, QStringLiteral("g"), {{QStringLiteral("k"), 2}}));
    EXPECT_EQ(readAll(target), QByteArray("[g]\nk=1\n"));
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    // Reading refuses the link too: the fallback 9 comes back, not the 1 stored in the target.
    EXPECT_EQ(ini::ReadValue(linked, QStringLiteral("g"), QStringLiteral("k"), 9).toInt(), 9);
}
