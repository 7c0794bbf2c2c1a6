#include "platform/DesktopSettings.h"
#include "platform/MacKeyCodes.h"
#include "platform/RecordingEventSink.h"
#include "platform/SystemEventSink.h"
#include "platform/TestVirtualInput.h"

#include "support/EventLogFile.h"
#include "support/TempEnvironment.h"
#include "support/XInputState.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <climits>

using namespace quill::platform;

namespace {

// Every line of the log, each of which must be a JSON object.
std::vector<QJsonObject> readLog(const QString &path)
{
    QStringList unreadable;
    std::vector<QJsonObject> out = quill::test::readEventLog(path, &unreadable);
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join('\n').toStdString();
    return out;
}

} // namespace

TEST(EventSink, LogWritesOneJsonObjectPerEventWithTheFieldsOfItsKind)
{
    quill::test::TempEnvironment env;
    const QString logPath = env.path() + QStringLiteral("/events.jsonl");
    {
        SystemEventSink sink(logPath, false);

        MouseEvent move;
        move.type = kEventMouseMoved;
        move.x = 960.5;
        move.y = 540;
        move.dx = 1.5;
        move.dy = -2;
        move.subtype = kSubtypeTabletPoint;
        move.tablet.pressure = 65535 / 2;
        move.tablet.tiltX = 0.5;
        move.tablet.tiltY = -1;
        sink.postMouse(move);

        MouseEvent down;
        down.path = EventPath::Hid;
        down.type = kEventLeftMouseDown;
        down.x = 10;
        down.y = 20;
        down.clickState = 2;
        sink.postMouse(down);

        MouseEvent prox;
        prox.type = kEventTabletProximity;
        prox.subtype = kSubtypeTabletProximity;
        prox.proximity.pointerType = 1;
        prox.proximity.capabilityMask = 0x17C7;
        prox.proximity.enterProximity = 1;
        sink.postMouse(prox);

        MouseEvent pointer;
        pointer.path = EventPath::Hid;
        pointer.type = kEventTabletPointer;
        pointer.tablet.tiltX = 12;
        sink.postMouse(pointer);

        ScrollEvent scroll;
        scroll.wheel1 = -20;
        scroll.wheel2 = 4;
        sink.postScroll(scroll);

        sink.postKey(KeyEvent{0x24, true, 0x100000}, 4242);
        sink.postSystemKey(SystemKeyEvent{16, false, 0});
    }
    const std::vector<QJsonObject> lines = readLog(logPath);
    ASSERT_EQ(lines.size(), 7u);

    EXPECT_EQ(lines[0]["kind"].toString(), "mouse");
    EXPECT_EQ(lines[0]["type"].toInt(), 5);
    EXPECT_EQ(lines[0]["path"].toString(), "cg");
    EXPECT_DOUBLE_EQ(lines[0]["x"].toDouble(), 960.5);
    EXPECT_DOUBLE_EQ(lines[0]["dx"].toDouble(), 1.5);
    EXPECT_NEAR(lines[0]["pressure"].toDouble(), 0.5, 1e-4);
    EXPECT_DOUBLE_EQ(lines[0]["tiltX"].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(lines[0]["tiltY"].toDouble(), -1);

    EXPECT_EQ(lines[1]["kind"].toString(), "mouse");
    EXPECT_EQ(lines[1]["path"].toString(), "hid");
    EXPECT_EQ(lines[1]["type"].toInt(), 1);
    EXPECT_EQ(lines[1]["clickState"].toInt(), 2);
    EXPECT_FALSE(lines[1].contains("tiltX"));

    EXPECT_EQ(lines[2]["kind"].toString(), "proximity");
    EXPECT_EQ(lines[2]["type"].toInt(), 24);
    EXPECT_EQ(lines[2]["pointerType"].toInt(), 1);
    EXPECT_EQ(lines[2]["capabilityMask"].toInt(), 0x17C7);
    EXPECT_EQ(lines[2]["enter"].toInt(), 1);

    EXPECT_EQ(lines[3]["kind"].toString(), "tablet");
    EXPECT_EQ(lines[3]["type"].toInt(), 23);
    EXPECT_DOUBLE_EQ(lines[3]["tiltX"].toDouble(), 12);

    EXPECT_EQ(lines[4]["kind"].toString(), "scroll");
    EXPECT_EQ(lines[4]["type"].toInt(), 22);
    EXPECT_EQ(lines[4]["dy"].toInt(), -20);
    EXPECT_EQ(lines[4]["dx"].toInt(), 4);
    // The scroll happened where the last mouse event left the pointer.
    EXPECT_TRUE(lines[4].contains("x"));

    EXPECT_EQ(lines[5]["kind"].toString(), "key");
    EXPECT_EQ(lines[5]["type"].toInt(), 10);
    EXPECT_EQ(lines[5]["keyCode"].toInt(), 0x24);
    EXPECT_EQ(lines[5]["down"].toBool(), true);
    EXPECT_EQ(lines[5]["flags"].toInt(), 0x100000);
    EXPECT_EQ(lines[5]["pid"].toInt(), 4242);

    EXPECT_EQ(lines[6]["kind"].toString(), "system");
    EXPECT_EQ(lines[6]["type"].toInt(), 14);
    EXPECT_EQ(lines[6]["keyCode"].toInt(), 16);
    EXPECT_EQ(lines[6]["down"].toBool(), false);
}

TEST(EventSink, LogFromTwoSinksKeepsWholeLines)
{
    quill::test::TempEnvironment env;
    const QString logPath = env.path() + QStringLiteral("/events.jsonl");
    {
        SystemEventSink a(logPath, false), b(logPath, false);
        MouseEvent e;
        for (int i = 0; i < 50; ++i) {
            e.x = i;
            a.postMouse(e);
            b.postScroll(ScrollEvent{});
        }
    }
    EXPECT_EQ(readLog(logPath).size(), 100u);
}

TEST(EventSink, PointerFollowsPostedEventsWithoutADisplay)
{
    SystemEventSink sink(QString(), false);
    MouseEvent e;
    e.x = 300;
    e.y = 200;
    sink.postMouse(e);
    EXPECT_EQ(sink.pointerLocation().x, 300);
    EXPECT_EQ(sink.pointerLocation().y, 200);
}

namespace {

// Compiles one schema file into `dir`; false where glib-compile-schemas is
// not installed.
bool compileSchema(const QString &dir, const QByteArray &keys)
{
    const QString compiler = QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas"));
    if (compiler.isEmpty() || !QDir().mkpath(dir))
        return false;
    QFile f(dir + QStringLiteral("/org.gnome.desktop.peripherals.gschema.xml"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write("<schemalist><schema id=\"org.gnome.desktop.peripherals.mouse\" "
            "path=\"/org/gnome/desktop/peripherals/mouse/\">" + keys + "</schema></schemalist>\n");
    f.close();
    QProcess compile;
    compile.start(compiler, {dir});
    return compile.waitForFinished(10000) && compile.exitCode() == 0;
}

} // namespace

TEST(EventSink, NaturalScrollingFollowsGnomesMouseSettingElseOff)
{
    quill::test::TempEnvironment env;
    // No such schema: off.
    EXPECT_FALSE(naturalScrollingFromSchemas(env.path() + QStringLiteral("/none")));
    const QString on = env.path() + QStringLiteral("/on");
    const QString off = env.path() + QStringLiteral("/off");
    const QString keyless = env.path() + QStringLiteral("/keyless");
    if (!compileSchema(on, "<key name=\"natural-scroll\" type=\"b\"><default>true</default></key>")
        || !compileSchema(off, "<key name=\"natural-scroll\" type=\"b\"><default>false</default></key>")
        || !compileSchema(keyless, "<key name=\"speed\" type=\"d\"><default>0</default></key>"))
        GTEST_SKIP() << "glib-compile-schemas is not installed";
    // The tests run with GSettings' memory backend: each key has its default.
    EXPECT_TRUE(naturalScrollingFromSchemas(on));
    EXPECT_FALSE(naturalScrollingFromSchemas(off));
    EXPECT_FALSE(naturalScrollingFromSchemas(keyless)) << "the schema without the key is no setting";
    // The system sink asks the desktop the same way, whatever it answers here.
    SystemEventSink sink(QString(), false, nullptr);
    EXPECT_EQ(sink.naturalScrolling(), desktopNaturalScrolling());
}

TEST(EventSink, MacKeyCodesMapToKeysyms)
{
    struct Case { uint16_t mac; uint32_t sym; };
    const Case cases[] = {
        {0x00, 'a'}, {0x0C, 'q'}, {0x1D, '0'}, {0x24, 0xFF0D}, {0x31, ' '}, {0x35, 0xFF1B},
        {0x37, 0xFFE3}, {0x36, 0xFFE4}, {0x3B, 0xFFEB}, {0x3E, 0xFFEC}, {0x3A, 0xFFE9}, {0x38, 0xFFE1},
        {0x7A, 0xFFBE}, {0x7E, 0xFF52}, {0x66, 0}, {0xFFFF, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keysymForMacKeyCode(c.mac), c.sym) << c.mac;
    EXPECT_EQ(keysymForMediaKey(16), 0x1008FF14u);
    EXPECT_EQ(keysymForMediaKey(99), 0u);
}

TEST(EventSink, UnderX11ThePointerReallyMoves)
{
    quill::test::Xvfb xvfb(1600, 900);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    SystemEventSink sink(QString(), true);
    MouseEvent e;
    e.x = 321;
    e.y = 123;
    sink.postMouse(e);
    // Another connection sees the pointer where the event put it.
    std::unique_ptr<XTestPoster> other = XTestPoster::open();
    ASSERT_TRUE(other);
    PointerLocation at;
    ASSERT_TRUE(other->pointer(at));
    EXPECT_EQ(at.x, 321);
    EXPECT_EQ(at.y, 123);
    sink.postKey(KeyEvent{0x00, true, 0}, 0); // 'a' resolves to a key code; no crash
    sink.postKey(KeyEvent{0x00, false, 0}, 0);
}

// Every program that posts through XTest shares the X server's XTest
// keyboard and pointer, which keep what a program held down after it is gone
// (killed, crashed): Command (Ctrl) and "-" and the right button here. The
// sink lets go of that and says each release in the event log; what it holds
// itself, and what the server's own keyboard holds (the user's "a"), stay
// down. A sink with the program's uinput keyboard and pointer leaves the
// XTest devices as they are: nothing there is a program's of ours.
TEST(EventSink, UnderX11WhatAnEndedProgramLeftHeldIsLetGoOfButNotItsOwnOrTheKeyboards)
{
    using namespace quill::test;
    Xvfb xvfb(1600, 900);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    // Sorted and in one line, as a failure shows it.
    const auto text = [](QStringList list) {
        list.sort();
        return list.join(QLatin1Char(',')).toStdString();
    };
    TempEnvironment env;
    const QString logPath = env.path() + QStringLiteral("/events.jsonl");
    ASSERT_TRUE(pressOnXDevice(kXvfbKeyboard, "a", true));
    ASSERT_EQ(text(heldOnXDevice(kXvfbKeyboard)), "key a");
    {
        std::unique_ptr<XTestPoster> ended = XTestPoster::open();
        ASSERT_TRUE(ended);
        ended->key(KeyEvent{55, true, 0});
        ended->key(KeyEvent{27, true, 0});
        MouseEvent right;
        right.type = kEventRightMouseDown;
        right.button = 1;
        ended->mouse(right);
    }
    SystemEventSink sink(logPath, true, nullptr);
    sink.postKey(KeyEvent{11, true, 0}, 0);
    MouseEvent left;
    left.type = kEventLeftMouseDown;
    sink.postMouse(left);
    ASSERT_EQ(text(heldOnXTestDevices()), "button 1,button 3,key Control_L,key b,key minus");

    EXPECT_EQ(sink.letGoOfWhatOthersLeftHeld(), 3);
    EXPECT_EQ(text(heldOnXTestDevices()), "button 1,key b");
    EXPECT_EQ(text(heldOnXDevice(kXvfbKeyboard)), "key a");
    // The releases in the design's numbers: Command 55 and "-" 27 up, the
    // right button (1) up; the sink's own "b" (11) and left button (0) down.
    QStringList unpressed;
    const QStringList down = stillHeld(playedInEventLogs({logPath}), &unpressed);
    EXPECT_EQ(text(unpressed), "button 1,key 27,key 55");
    EXPECT_EQ(text(down), "button 0,key 11");
    EXPECT_EQ(sink.letGoOfWhatOthersLeftHeld(), 0) << "let go of twice";

    {
        std::unique_ptr<XTestPoster> ended = XTestPoster::open();
        ASSERT_TRUE(ended);
        ended->key(KeyEvent{55, true, 0});
    }
    SystemEventSink withUinput(env.path() + QStringLiteral("/uinput.jsonl"), true, std::make_unique<TestVirtualInput>());
    EXPECT_EQ(withUinput.letGoOfWhatOthersLeftHeld(), 0);
    EXPECT_EQ(text(heldOnXDevice(kXTestKeyboard)), "key Control_L,key b");
}

TEST(EventSink, RecordingDoubleKeepsOrder)
{
    RecordingEventSink sink;
    MouseEvent e;
    e.x = 5;
    sink.postMouse(e);
    sink.postKey(KeyEvent{1, true, 0}, 7);
    ASSERT_EQ(sink.events().size(), 2u);
    EXPECT_EQ(sink.events()[1].kind, RecordingEventSink::Kind::Key);
    EXPECT_EQ(sink.events()[1].pid, 7);
    EXPECT_EQ(sink.pointerLocation().x, 5);
}

TEST(EventSink, WheelClicksAreTenPixelsEachAndBounded)
{
    struct Case { int pixels; int clicks; };
    const Case cases[] = {
        {0, 0}, {1, 1}, {-1, 1}, {25, 2}, {-25, 2}, {1000, 100},
        // A wild delta must not hold the poster for millions of clicks.
        {1000000, 100}, {INT_MAX, 100}, {INT_MIN, 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wheelClicks(c.pixels), c.clicks) << c.pixels;
}

TEST(EventSink, LogLinesCarryTheMonotonicClockOnlyWhenAsked)
{
    quill::test::TempEnvironment env;
    const QString plain = env.path() + QStringLiteral("/plain.jsonl");
    const QString timed = env.path() + QStringLiteral("/timed.jsonl");
    SystemEventSink(plain, false).postMouse(MouseEvent{});
    qputenv("QUILLMERE_EVENT_LOG_TIMES", "1");
    {
        SystemEventSink sink(timed, false);
        sink.postMouse(MouseEvent{});
        sink.postKey(KeyEvent{8, true, 0}, 0);
    }
    qunsetenv("QUILLMERE_EVENT_LOG_TIMES");
    const std::vector<QJsonObject> without = readLog(plain), with = readLog(timed);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_FALSE(without[0].contains("monotonicNs"));
    ASSERT_EQ(with.size(), 2u);
    EXPECT_GT(with[0]["monotonicNs"].toDouble(), 0);
    EXPECT_GE(with[1]["monotonicNs"].toDouble(), with[0]["monotonicNs"].toDouble());
    EXPECT_EQ(with[1]["keyCode"].toInt(), 8) << "the rest of the line is as before";
}
