// Global shortcuts: the first chord only, unregistering, activation on the
// main thread; through the test double and through a real key grab on a
// private X server.

#include "platform/GlobalHotKey.h"

#include "support/Spin.h"
#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace quill::platform;

namespace {

// Runs the text through the same firstChord that the first test checks, so the grabs below are
// compared with chords in the form the hot key itself uses.
HotKeyChord chord(const char *text)
{
    return firstChord(QKeySequence(QString::fromUtf8(text)));
}

} // namespace

TEST(GlobalHotKey, TheFirstChordCountsAndTheKeypadFlagDoesNot)
{
    EXPECT_EQ(firstChord(QKeySequence(QStringLiteral("Ctrl+Alt+K, Ctrl+J"))).key, int(Qt::Key_K));
    EXPECT_EQ(firstChord(QKeySequence(QStringLiteral("Ctrl+Alt+K, Ctrl+J"))).modifiers,
              Qt::ControlModifier | Qt::AltModifier);
    // The keypad bit is dropped while Shift stays, so Shift with the keypad's 5 has the same
    // modifiers as Shift with the 5 of the main row.
    EXPECT_EQ(firstChord(QKeySequence(Qt::KeypadModifier | Qt::ShiftModifier | Qt::Key_5)).modifiers,
              Qt::KeyboardModifiers(Qt::ShiftModifier));
    EXPECT_TRUE(firstChord(QKeySequence()).isEmpty());
}

TEST(GlobalHotKey, TheDoubleGrabsTheFirstChordAndFiresOnTheMainThread)
{
    TestHotKeys keys;
    // No backend is passed here, yet the grabs show up in keys, so the double has to exist before
    // setShortcut is called.
    GlobalHotKey hotKey;
    QSignalSpy activated(&hotKey, &GlobalHotKey::activated);
    QThread *firedOn = nullptr;
    // Connected without a context object, the lambda runs directly in whichever thread emits the
    // signal, so firedOn records the emitting thread.
    QObject::connect(&hotKey, &GlobalHotKey::activated, [&] { firedOn = QThread::currentThread(); });

    EXPECT_TRUE(hotKey.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+K, Ctrl+J")), true));
    EXPECT_TRUE(hotKey.isRegistered());
    EXPECT_EQ(keys.grabbed(), QList<HotKeyChord>{chord("Ctrl+Alt+K")});

    // press returns 0 for a chord that is not grabbed, here the second one of the sequence, and 1
    // for the grabbed one.
    EXPECT_EQ(keys.press(QKeySequence(QStringLiteral("Ctrl+J"))), 0);
    EXPECT_EQ(keys.press(QKeySequence(QStringLiteral("Ctrl+Alt+K"))), 1);
    EXPECT_TRUE(activated.isEmpty()) << "delivered through the event loop";
    // wait needs a signal that arrives while it runs, which is why the spy is checked to be empty
    // first. It returns as soon as the signal comes; the 30 seconds are only the upper limit.
    EXPECT_TRUE(activated.wait(30000));
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(firedOn, QCoreApplication::instance()->thread());

    // A shortcut set without registering waits for setRegistered.
    EXPECT_TRUE(hotKey.setShortcut(QKeySequence(QStringLiteral("Meta+F5")), false));
    EXPECT_FALSE(hotKey.isRegistered());
    // Setting the new shortcut has also released Ctrl+Alt+K, although Meta+F5 is not grabbed in
    // its place yet.
    EXPECT_TRUE(keys.grabbed().isEmpty());
    EXPECT_TRUE(hotKey.setRegistered(true));
    EXPECT_EQ(keys.grabbed(), QList<HotKeyChord>{chord("Meta+F5")});

    // An empty sequence counts as success even with registering asked for: the call returns true,
    // Meta+F5 is released and nothing is registered.
    EXPECT_TRUE(hotKey.setShortcut(QKeySequence(), true));
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_TRUE(keys.grabbed().isEmpty());
    EXPECT_EQ(keys.press(QKeySequence(QStringLiteral("Meta+F5"))), 0);
}

TEST(GlobalHotKey, AChordTakenElsewhereIsReportedAndLeftUnregistered)
{
    TestHotKeys keys;
    keys.setTaken(chord("Ctrl+Shift+D"));
    GlobalHotKey hotKey(nullptr, &keys);
    EXPECT_FALSE(hotKey.setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+D")), true));
    EXPECT_FALSE(hotKey.isRegistered());
    EXPECT_TRUE(keys.grabbed().isEmpty());
}

TEST(GlobalHotKey, ADestroyedShortcutIsReleased)
{
    TestHotKeys keys;
    {
        // The inner scope destroys the hot key while keys still lives, so the release made on
        // destruction can be read afterwards.
        GlobalHotKey hotKey(nullptr, &keys);
        hotKey.setShortcut(QKeySequence(QStringLiteral("Ctrl+F9")), true);
        EXPECT_EQ(keys.grabbed().size(), 1);
    }
    EXPECT_TRUE(keys.grabbed().isEmpty());
}

#ifdef QUILLMERE_HAVE_X11LIBS
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// A private X server, the shortcut service on it, and a second client that
// types through XTest.
class X11HotKey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!xvfb.start())
            GTEST_SKIP() << "no Xvfb here";
        // The server must be running before this call, which is given no display name, unlike the
        // typist's connection below.
        backend = openX11HotKeys();
        ASSERT_TRUE(backend);
        typist = XOpenDisplay(xvfb.display().constData());
        ASSERT_TRUE(typist);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when typist may still be null.
        if (typist)
            XCloseDisplay(typist);
    }

    // Presses the keys in the order given and releases them in reverse, so modifiers must come
    // first: {Control, Alt, k} sends Control, Alt and k down, then k, Alt and Control up. The
    // final XSync returns once the server has processed them all.
    void type(std::initializer_list<KeySym> chord)
    {
        for (KeySym k : chord)
            XTestFakeKeyEvent(typist, XKeysymToKeycode(typist, k), True, CurrentTime);
        for (auto k = std::rbegin(chord); k != std::rend(chord); ++k)
            XTestFakeKeyEvent(typist, XKeysymToKeycode(typist, *k), False, CurrentTime);
        XSync(typist, False);
    }

    // Declared before backend and so destroyed after it: the server is still there when the
    // backend goes.
    quill::test::Xvfb xvfb{640, 480};
    std::unique_ptr<HotKeyBackend> backend;
    Display *typist = nullptr;
};

} // namespace

TEST_F(X11HotKey, APressedChordFiresOnceOnTheMainThread)
{
    GlobalHotKey hotKey(nullptr, backend.get());
    QSignalSpy activated(&hotKey, &GlobalHotKey::activated);
    QThread *firedOn = nullptr;
    QObject::connect(&hotKey, &GlobalHotKey::activated, [&] { firedOn = QThread::currentThread(); });
    ASSERT_TRUE(hotKey.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+K, Ctrl+J")), true));

    type({XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(quill::test::spinUntil([&] { return activated.count() >= 1; }, 10000));
    // The first wait ends at one activation; these further 300 ms give a second, unwanted one time
    // to arrive before the exact count is checked.
    quill::test::spinFor(300);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(firedOn, QCoreApplication::instance()->thread());

    // Only the first chord is grabbed.
    type({XK_Control_L, XK_j});
    quill::test::spinFor(300);
    EXPECT_EQ(activated.count(), 1);

    // Caps Lock on does not hide the shortcut.
    type({XK_Caps_Lock});
    // X reports Caps Lock as a modifier of its own, so a passive grab for exactly Ctrl+Alt would
    // not match this press.
    type({XK_Control_L, XK_Alt_L, XK_k});
    EXPECT_TRUE(quill::test::spinUntil([&] { return activated.count() >= 2; }, 10000));
    // Taps the key again to turn the lock off, so the last step types the plain chord.
    type({XK_Caps_Lock});

    // An empty sequence unregisters.
    ASSERT_TRUE(hotKey.setShortcut(QKeySequence(), true));
    type({XK_Control_L, XK_Alt_L, XK_k});
    quill::test::spinFor(300);
    EXPECT_EQ(activated.count(), 2);
}

TEST_F(X11HotKey, AChordAnotherClientGrabbedIsRefused)
{
    const KeyCode k = XKeysymToKeycode(typist, XK_k);
    XGrabKey(typist, k, ControlMask | ShiftMask, DefaultRootWindow(typist), True, GrabModeAsync, GrabModeAsync);
    // The other client's grab must have reached the server before the hot key asks for the same
    // chord, or the hot key could get it first.
    XSync(typist, False);

    GlobalHotKey hotKey(nullptr, backend.get());
    EXPECT_FALSE(hotKey.setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+K")), true));
    EXPECT_FALSE(hotKey.isRegistered());
    // A refusal does not spoil the object: the same key with other modifiers is free and can be
    // registered.
    EXPECT_TRUE(hotKey.setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+K")), true));
}
#endif
