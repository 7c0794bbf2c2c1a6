// The key player as the agent drives it: 'tbFf' commands through the driver's
// command handler, the keys seen by a recording event sink.

#include "RecordingTablet.h"

#include "driver/CTablet.h"
#include "driver/CommandChannel.h"
#include "platform/NotificationCenter.h"
#include "platform/Processes.h"
#include "platform/MacKeyCodes.h"
#include "platform/RecordingEventSink.h"
#include "platform/SystemEventSink.h"
#include "platform/Workspace.h"
#include "support/Spin.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <initializer_list>

#ifdef QUILLMERE_HAVE_X11LIBS
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

using namespace quill;
using namespace quill::driver;
using platform::RecordingEventSink;

namespace {

// Lists one CTablet and puts doubles behind the platform's global hooks. keyCommand() sends an
// encoded record through the real command handler, and keys() reads back what reached the sink, so
// the tests cover the path from the Apple Event to the posted key.
class KeyPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setEventSink(&sink);
        platform::setNotificationCenter(&center);
        platform::setWorkspace(&workspace);
        platform::setProcesses(&processes);
        // The device list takes ownership, so the plain pointer is fetched before the move. It is
        // valid only until the device is removed or the list is closed.
        auto owned = std::make_unique<CTablet>(1001);
        device = owned.get();
        ASSERT_TRUE(CTablet::AddDevice(std::move(owned)));
    }
    void TearDown() override
    {
        // The list is closed while the sink and the other doubles are still installed; the global
        // pointers are cleared before these members are destroyed.
        CTablet::Close();
        platform::setEventSink(nullptr);
        platform::setNotificationCenter(nullptr);
        platform::setWorkspace(nullptr);
        platform::setProcesses(nullptr);
    }

    // One 'tbFf' for the first device.
    void keyCommand(bool pressed, uint16_t kind, std::initializer_list<int64_t> keys)
    {
        KeyRecord record;
        record.selector = 0;
        record.pressed = pressed ? 1 : 0;
        record.kind = kind;
        int i = 0;
        for (int64_t k : keys)
            record.keyCodes[i++] = k;
        // The record travels in its encoded byte form, as in a real command, so the handler's
        // decoding is exercised too.
        const KeyRecordBytes bytes = encode(record);
        platform::AppleEvent event;
        event.eventClass = platform::fourCharCode(kCommandClass);
        event.eventId = platform::fourCharCode(kCommandId);
        event.params.insert(platform::fourCharCode(kKeyCommand), platform::codeData(fourCC("tbFf")));
        event.params.insert(platform::fourCharCode(kKeyData),
                            QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())));
        platform::AEParams reply;
        // A failed assertion here leaves only this helper; the calling test records the failure
        // and goes on.
        ASSERT_EQ(stAEHandler_DeviceControl(event, reply), platform::noErr);
    }

    // The key events so far as "56+" (down) and "56-" (up), with "/o" when
    // the Option flag is set.
    QStringList keys() const
    {
        QStringList out;
        for (const auto &e : sink.events()) {
            // Media keys arrive as another kind of event and don't show up in this list; tests for
            // them read the sink directly.
            if (e.kind != RecordingEventSink::Kind::Key)
                continue;
            QString text = QString::number(e.key.keyCode) + (e.key.down ? "+" : "-");
            if (e.key.flags & kFlagOption)
                text += "/o";
            out << text;
        }
        return out;
    }

    RecordingEventSink sink;
    platform::LocalNotificationCenter center;
    platform::TestWorkspace workspace;
    platform::TestProcesses processes;
    CTablet *device = nullptr;
};

} // namespace

TEST_F(KeyPlayerTest, CombinationsFollowTheListRules)
{
    struct Case
    {
        const char *what;
        // Does not own its numbers. They live as long as the array below because each case is
        // braced in place there.
        std::initializer_list<int64_t> keys;
        QStringList down;
    };
    const Case cases[] = {
        {"255 is skipped", {56, 255, 6}, {"56+", "6+"}},
        {"170 stands for key code 0", {55, 170}, {"55+", "0+"}},
        {"0 ends the list", {55, 1, 0, 2}, {"55+", "1+"}},
        {"above 256 ends the list", {55, 1, 257, 2}, {"55+", "1+"}},
        {"at most four keys", {55, 56, 58, 59, 1}, {"55+", "56+", "58+", "59+"}},
        {"a single key", {12}, {"12+"}},
        {"a single 170 is key code 0", {170}, {"0+"}},
        {"a single key above 255 posts nothing", {300}, {}},
        {"a negative code ends the list", {55, 1, -3, 6}, {"55+", "1+"}},
    };
    // All cases share one device, so each press is followed by its release and leaves nothing held
    // for the next case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sink.clear();
        keyCommand(true, 2, c.keys);
        EXPECT_EQ(keys(), c.down);
        sink.clear();
        keyCommand(false, 2, c.keys);
        // Builds the expected releases by prepending: 55+, 1+ becomes 1-, 55-.
        QStringList up;
        for (QString k : c.down)
            up.prepend(k.replace('+', '-'));
        EXPECT_EQ(keys(), up) << "released in the reverse order of the presses";
    }
}

TEST_F(KeyPlayerTest, OnlyKindTwoPlays)
{
    // Another kind still stores its codes in the device's hot key, the first one also as m_Key,
    // but posts nothing.
    keyCommand(true, 1, {56, 6});
    EXPECT_TRUE(sink.events().empty());
    EXPECT_EQ(device->m_HotKey->m_Key, 56);
    EXPECT_EQ(device->m_HotKey->m_Keys[1], 6);
}

TEST_F(KeyPlayerTest, VolumeKeysAreOneMediaPressAndReleaseEach)
{
    keyCommand(true, 2, {72});
    keyCommand(false, 2, {72});
    keyCommand(true, 2, {73});
    // Three commands give four events: each press posts both down and up, and the release command
    // for 72 adds nothing.
    ASSERT_EQ(sink.events().size(), 4u);
    const int expectedType[] = {0, 0, 1, 1};
    for (size_t i = 0; i < 4; ++i) {
        const auto &e = sink.events()[i];
        ASSERT_EQ(e.kind, RecordingEventSink::Kind::SystemKey);
        EXPECT_EQ(e.systemKey.keyType, expectedType[i]);
        EXPECT_EQ(e.systemKey.down, i % 2 == 0);
        // The flags repeat the key's state: 0xA00 for down at even places, 0xB00 for up at odd
        // ones.
        EXPECT_EQ(e.systemKey.flags, i % 2 == 0 ? 0xA00u : 0xB00u);
    }
}

TEST_F(KeyPlayerTest, FixedShortcutsAreOptionWithF13AndF14)
{
    // The command names only 105; the player adds Option, key 58, ahead of it.
    keyCommand(true, 2, {105});
    EXPECT_EQ(keys(), (QStringList{"58+/o", "105+/o"}));
    sink.clear();
    keyCommand(true, 2, {107});
    EXPECT_EQ(keys(), (QStringList{"58+/o", "107+/o"}));
    sink.clear();
    // The end of either shortcut lets go of both.
    keyCommand(false, 2, {107});
    // In each pair the function key goes up first, with Option still flagged. Option's own release
    // no longer carries the flag, hence 58- without "/o".
    EXPECT_EQ(keys(), (QStringList{"105-/o", "58-", "107-/o", "58-"}));
    for (const auto &e : sink.events())
        EXPECT_EQ(e.pid, 0) << "no front process known: into the event stream";
}

TEST_F(KeyPlayerTest, FixedShortcutsGoToTheFrontProcess)
{
    // The front application is known by name only, and its pid comes from the process list. The
    // two spellings differ in case and must still match.
    workspace.setFrontApplicationName(QStringLiteral("Krita"));
    processes.running = {{4321, QStringLiteral("krita")}};
    keyCommand(true, 2, {105});
    keyCommand(true, 2, {56});
    // Option and 105 from the first command, then 56 from the second.
    ASSERT_EQ(sink.events().size(), 3u);
    EXPECT_EQ(sink.events()[0].pid, 4321);
    EXPECT_EQ(sink.events()[1].pid, 4321);
    EXPECT_EQ(sink.events()[2].pid, 0) << "other keys go to the event stream";
}

TEST_F(KeyPlayerTest, RemovingTheDeviceReleasesWhatItHolds)
{
    device->m_ServiceID = 1001;
    keyCommand(true, 2, {56, 55, 1});
    keyCommand(true, 2, {105});
    sink.clear();
    ASSERT_TRUE(CTablet::RemoveDevice(1001));
    // The combination goes first, in reverse order of its presses, then the fixed shortcut with
    // its Option. 107 was not pressed and gets no release.
    EXPECT_EQ(keys(), (QStringList{"1-", "55-", "56-", "105-/o", "58-"}));
}

TEST_F(KeyPlayerTest, ReleasedKeysAreNotReleasedAgainAtRemoval)
{
    keyCommand(true, 2, {56, 1});
    keyCommand(false, 2, {56, 1});
    // Cleared after the ordinary release, so a second release at removal would be the only thing
    // left to see.
    sink.clear();
    ASSERT_TRUE(CTablet::RemoveDevice(1001));
    EXPECT_TRUE(keys().isEmpty());
}

#ifdef QUILLMERE_HAVE_X11LIBS

namespace {

// A focused window of the test's own on a private X server: it is told every
// key the server receives, as an application would be.
class KeyListener
{
public:
    bool open()
    {
        // A null name takes the server from DISPLAY, so the private server has to be running
        // before this is called.
        m_dpy = XOpenDisplay(nullptr);
        if (!m_dpy)
            return false;
        m_window = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(m_dpy, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(m_dpy, m_window);
        XEvent e;
        // The focus can be given only to a viewable window; asking earlier is an X error.
        // StructureNotifyMask above is what brings the MapNotify.
        do
            XNextEvent(m_dpy, &e);
        while (e.type != MapNotify);
        XSetInputFocus(m_dpy, m_window, RevertToParent, CurrentTime);
        // Waits until the server has handled the focus request, so that keys sent afterwards reach
        // this window.
        XSync(m_dpy, False);
        return true;
    }
    ~KeyListener()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    // "Control_L+" for a press, "c-" for a release, with "/ctrl" when the
    // Control modifier was held at the time; waits until `count` arrived.
    QStringList take(int count)
    {
        QStringList out;
        // Gives up after five seconds and returns what came, so a missing key shows as a
        // difference in the lists. It may return more than count, since all waiting events are
        // drained.
        quill::test::spinUntil([&] {
            while (XPending(m_dpy)) {
                XEvent e;
                XNextEvent(m_dpy, &e);
                if (e.type != KeyPress && e.type != KeyRelease)
                    continue;
                // Index 0 is the unshifted symbol, so the name does not change with the modifiers
                // held.
                const KeySym sym = XLookupKeysym(&e.xkey, 0);
                QString text = QString::fromLatin1(XKeysymToString(sym)) + (e.type == KeyPress ? "+" : "-");
                // X reports the modifiers as they were just before the event. Control's own press
                // therefore has no "/ctrl", while its release does.
                if (e.xkey.state & ControlMask)
                    text += "/ctrl";
                out << text;
            }
            return out.size() >= count;
        }, 5000);
        return out;
    }

private:
    ::Display *m_dpy = nullptr;
    Window m_window = 0;
};

} // namespace

TEST_F(KeyPlayerTest, CommandIsControlAndControlIsSuperAtTheXServer)
{
    quill::test::Xvfb xvfb(640, 480);
    if (!xvfb.start())
        GTEST_SKIP() << "no Xvfb here";
    // Declared after the server, so it is destroyed first and closes its connection while the
    // server still runs.
    KeyListener listener;
    ASSERT_TRUE(listener.open());
    platform::SystemEventSink xtest(QString(), true);
    platform::setEventSink(&xtest);

    keyCommand(true, 2, {55, 8});
    keyCommand(false, 2, {55, 8});
    EXPECT_EQ(listener.take(4), (QStringList{"Control_L+", "c+/ctrl", "c-/ctrl", "Control_L-/ctrl"}))
        << "Command+C is Ctrl+C, released in the reverse order of the presses";

    // Key 59 turns into Super, which take() does not mark, so c comes without "/ctrl".
    keyCommand(true, 2, {59, 8});
    keyCommand(false, 2, {59, 8});
    EXPECT_EQ(listener.take(4), (QStringList{"Super_L+", "c+", "c-", "Super_L-"}));

    // The right-hand keys keep their side: 54 is Control_R and 62 is Super_R.
    keyCommand(true, 2, {54});
    keyCommand(false, 2, {54});
    keyCommand(true, 2, {62});
    keyCommand(false, 2, {62});
    EXPECT_EQ(listener.take(4), (QStringList{"Control_R+", "Control_R-/ctrl", "Super_R+", "Super_R-"}));

    // A key that carries the Command flag holds Control for itself only.
    xtest.postKey(platform::KeyEvent{8, true, platform::kModifierFlagCommand}, 0);
    // The release is wrapped in Control as well. Press and release with the flag give three events
    // each, and the plain pair after them two, eight in all; that last c without "/ctrl" shows
    // Control was not left down.
    xtest.postKey(platform::KeyEvent{8, false, platform::kModifierFlagCommand}, 0);
    xtest.postKey(platform::KeyEvent{8, true, 0}, 0);
    xtest.postKey(platform::KeyEvent{8, false, 0}, 0);
    EXPECT_EQ(listener.take(8), (QStringList{"Control_L+", "c+/ctrl", "Control_L-/ctrl", "Control_L+",
                                             "c-/ctrl", "Control_L-/ctrl", "c+", "c-"}));

    // Option held by its own key is not pressed a second time by the flag.
    const uint64_t option = platform::kModifierFlagOption;
    // Key 58 goes down itself and also carries the flag. A second Alt_L from key 8's flag would
    // show up among the four events expected below.
    xtest.postKey(platform::KeyEvent{58, true, option}, 0);
    xtest.postKey(platform::KeyEvent{8, true, option}, 0);
    xtest.postKey(platform::KeyEvent{8, false, option}, 0);
    xtest.postKey(platform::KeyEvent{58, false, 0}, 0);
    EXPECT_EQ(listener.take(4), (QStringList{"Alt_L+", "c+", "c-", "Alt_L-"}));
    // The X sink is a local that ends with this test, while TearDown() still closes the device
    // list, so the recording sink goes back in first.
    platform::setEventSink(&sink);
}

#endif
