// The agent's key player and the held switcher modifier.

#include "FakeDriver.h"

#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/devicelink/QuillmereDriverSDK.h"
#include "platform/Clock.h"
#include "platform/KeyPosting.h"
#include "platform/MainThread.h"
#include "platform/RecordingEventSink.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quill;
using namespace quill::devicelink;
using Kind = platform::RecordingEventSink::Kind;

namespace {

// One posted event, flattened for comparison.
struct Posted
{
    char kind; // 'k' key, 's' system key
    int code;  // key code, or media key number
    bool down;
    // The defaults let an expected event leave out flags and pid, but both are still compared:
    // {'k', 55, true} matches only an event with flags 0 and pid 0.
    uint64_t flags = 0;
    int64_t pid = 0;
    bool operator==(const Posted &o) const
    {
        return kind == o.kind && code == o.code && down == o.down && flags == o.flags && pid == o.pid;
    }
};

// Lets a failed comparison print events in readable form. Key 55 going down shows as "k55v flags 0
// pid 0", and "^" marks a release.
std::ostream &operator<<(std::ostream &os, const Posted &p)
{
    return os << p.kind << p.code << (p.down ? "v" : "^") << " flags " << p.flags << " pid " << p.pid;
}

class KeyPosting : public ::testing::Test
{
protected:
    quill::test::FakeDriver driver; // keeps the client off the bus
    platform::RecordingEventSink sink;
    HotCellHotKey player;

    void SetUp() override { platform::setEventSink(&sink); }
    void TearDown() override { platform::setEventSink(nullptr); }

    // Turns the sink's record into comparable events in the order they were posted. Kinds other
    // than the two key kinds are left out, and a system key always gets pid 0, so a test that must
    // see everything has to read sink.events() itself.
    std::vector<Posted> posted() const
    {
        std::vector<Posted> out;
        for (const auto &e : sink.events()) {
            if (e.kind == Kind::Key)
                out.push_back({'k', e.key.keyCode, e.key.down, e.key.flags, e.pid});
            else if (e.kind == Kind::SystemKey)
                out.push_back({'s', e.systemKey.keyType, e.systemKey.down, e.systemKey.flags, 0});
        }
        return out;
    }
};

} // namespace

TEST_F(KeyPosting, ThePlayerPostsChordsSingleKeysAndReservedCodes)
{
    // The rows for 105 and 107 expect this pid on their events, while ordinary chords expect pid
    // 0.
    driver.workspace.setFrontApplicationPid(3131);
    struct Row
    {
        const char *name;
        std::vector<unsigned long> keys;
        bool down;
        std::vector<Posted> expected;
    };
    // A row holds five codes, and the first 0 ends the chord. Media keys post their press and
    // release together at key-down, so key-up must post nothing or the step would happen twice. In
    // the row for 107, the key is released while 58 still counts as held and carries its flag; the
    // release of 58 comes after it with flags 0.
    const Row rows[] = {
        {"chord down", {55, 8, 0, 0, 0}, true, {{'k', 55, true}, {'k', 8, true}}},
        {"chord up in the reverse order", {55, 8, 0, 0, 0}, false, {{'k', 8, false}, {'k', 55, false}}},
        {"170 is key 0", {170, 0, 0, 0, 0}, true, {{'k', 0, true}}},
        {"above 255 alone posts nothing", {300, 0, 0, 0, 0}, true, {}},
        {"255 is skipped in a chord", {55, 255, 9, 0, 0}, true, {{'k', 55, true}, {'k', 9, true}}},
        {"a chord ends above 256", {55, 300, 9, 0, 0}, true, {{'k', 55, true}}},
        {"170 inside a chord", {56, 170, 0, 0, 0}, false, {{'k', 0, false}, {'k', 56, false}}},
        {"nothing for 0", {0, 8, 0, 0, 0}, true, {}},
        {"sound up at key-down", {72, 0, 0, 0, 0}, true, {{'s', 0, true, 0xA00}, {'s', 0, false, 0xB00}}},
        {"sound up not at key-up", {72, 0, 0, 0, 0}, false, {}},
        {"brightness down", {146, 0, 0, 0, 0}, true, {{'s', 3, true, 0xA00}, {'s', 3, false, 0xB00}}},
        {"105 to the front application",
         {105, 0, 0, 0, 0},
         true,
         {{'k', 58, true, 0x80000, 3131}, {'k', 105, true, 0x80000, 3131}}},
        {"107 released, the key first", {107, 0, 0, 0, 0}, false, {{'k', 107, false, 0x80000, 3131}, {'k', 58, false, 0, 3131}}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // One player serves all rows, so the record is emptied before each to compare only what
        // that row posted.
        sink.clear();
        player.FillAndPlay(r.keys.data(), r.down);
        EXPECT_EQ(posted(), r.expected);
    }
}

TEST_F(KeyPosting, ThePlayerLetsGoOfEveryKeyItHolds)
{
    const unsigned long chord[5] = {55, 56, 8, 0, 0};
    player.FillAndPlay(chord, true);
    // This test sets no front application pid, so the shortcut's events are expected with pid 0
    // here.
    const unsigned long shortcut[5] = {105, 0, 0, 0, 0};
    player.FillAndPlay(shortcut, true);
    sink.clear();
    player.ReleaseHeldKeys();
    // The chord last pressed first, then the shortcut's key and its Option.
    EXPECT_EQ(posted(), (std::vector<Posted>{{'k', 8, false},
                                             {'k', 56, false},
                                             {'k', 55, false},
                                             {'k', 105, false, 0x80000},
                                             {'k', 58, false}}));
    sink.clear();
    player.ReleaseHeldKeys();
    EXPECT_TRUE(posted().empty()) << "nothing is held any more";
}

// The tablet holds a chord as the remote leaves: the chord stays down until
// the tablet's own release.
TEST_F(KeyPosting, ADeviceLeavingLetsGoOfNoKeyAnotherHolds)
{
    QuillmereDriverSDK client;
    const unsigned long chord[5] = {55, 24, 0, 0, 0};
    client.sendMacKeysEvent(chord, true, 0x5201);
    sink.clear();
    // The chord is held for product 0x5201, while the device that leaves is 5202. The removal
    // reaches the client through the notification centre, as a real one would.
    driver.post("OnDevErorezEdeDeviceRemovedByOket",
                {{QStringLiteral("DevicePath"), QStringLiteral("vid_28BD&pid_5202&mi_02_1")},
                 {QStringLiteral("MacAddress"), QStringLiteral("M5c1028bd5202")}});
    // The message is built only when the expectation fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(posted().empty()) << posted().front();
    // The tablet's own release must still find the chord held, and it lets go in reverse order, 24
    // before 55.
    client.sendMacKeysEvent(chord, false, 0x5201);
    EXPECT_EQ(posted(), (std::vector<Posted>{{'k', 24, false}, {'k', 55, false}}));
}

TEST_F(KeyPosting, TheStartOfTheKeyPathPostsNothing)
{
    MacDriverHandleClass().InitKeyEvent();
    // Reads the raw record rather than posted(), which would hide events that are not keys.
    EXPECT_TRUE(sink.events().empty());
}

TEST_F(KeyPosting, TheSwitcherHoldsItsModifierUntil500MsAfterTheLastRelease)
{
    platform::TestClock clock;
    platform::ManualMainQueue queue;
    platform::setClock(&clock);
    platform::setManualMainQueue(&queue);
    MacDriverHandleClass facade;
    const unsigned long modifier = platform::kSwitcherModifierKeyCode;
    const unsigned long step = platform::kSwitcherStepKeyCode;

    // What the switcher does per press and release.
    auto press = [&] {
        // True means that the modifier is not held. The first press therefore sends modifier and
        // step together, and later presses send the step alone because the modifier is still down.
        const bool free = facade.GetCommandOpert();
        facade.SetCommandOpert(true);
        const unsigned long chord[5] = {free ? modifier : step, free ? step : 0, 0, 0, 0};
        facade.sendMacKeyEvents(chord, true, 0x5202);
        // Only the step key is let go after each press. Releasing the modifier here would end the
        // switcher; that is left to the delayed release.
        const unsigned long tab[5] = {step, 0, 0, 0, 0};
        facade.sendMacKeyEvents(tab, false, 0x5202);
    };
    auto release = [&] { facade.sendCommandRelease(0x5202); };
    auto modifierEvents = [&] {
        std::vector<Posted> out;
        for (const Posted &p : posted())
            if (p.code == int(modifier))
                out.push_back(p);
        return out;
    };

    EXPECT_TRUE(facade.GetCommandOpert());
    // Each round lasts 400 ms. Counting from the start, the first release is asked for at 100 and
    // would be due at 600, yet the queue run at 800 must leave the modifier held. So a later press
    // or release has to cancel the earlier deadline, not merely add another.
    for (int i = 0; i < 3; ++i) {
        press();
        clock.advanceMs(100);
        release();
        clock.advanceMs(300); // the next press comes before the release is due
        queue.runDue(clock.monotonicMs());
        EXPECT_FALSE(facade.GetCommandOpert());
    }
    // Three presses give a single modifier press and no release so far.
    EXPECT_EQ(modifierEvents(), (std::vector<Posted>{{'k', int(modifier), true}}));

    // The last release was asked for at 900 and the clock stands at 1200. Adding 199 gives 1399,
    // one short of the deadline at 1400, and the next millisecond reaches it.
    clock.advanceMs(199);
    queue.runDue(clock.monotonicMs());
    EXPECT_EQ(modifierEvents().size(), 1u);
    clock.advanceMs(1);
    queue.runDue(clock.monotonicMs());
    EXPECT_EQ(modifierEvents(), (std::vector<Posted>{{'k', int(modifier), true}, {'k', int(modifier), false}}));
    EXPECT_TRUE(facade.GetCommandOpert());
    // The releases that were overtaken must not linger in the queue, where they could let go of a
    // modifier pressed later.
    EXPECT_EQ(queue.pending(), 0);

    // The queue and clock are locals, so the global pointers are cleared before both are
    // destroyed.
    platform::setManualMainQueue(nullptr);
    platform::setClock(nullptr);
}
