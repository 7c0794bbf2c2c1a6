#include "platform/XTestPoster.h"

#include "platform/MacKeyCodes.h"

#include <QDebug>

#include <algorithm>

#ifdef QUILLMERE_HAVE_X11LIBS

#include "platform/X11Errors.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#ifdef QUILLMERE_HAVE_XI
#include <X11/extensions/XInput.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace quill::platform {

namespace {

// What the server's XTest devices hold down: a bit for each key code and
// each pointer button, as the X Input extension gives a device's state.
struct HeldBits
{
    uint8_t keys[32] = {};
    uint8_t buttons[32] = {};
};

bool bitSet(const uint8_t bits[32], int n)
{
    return n >= 0 && n < 256 && (bits[n / 8] & (1u << (n % 8)));
}

// XTest's core requests post through the XTest devices of the core keyboard
// and pointer; the server names them so.
constexpr char kXTestKeyboard[] = "Virtual core XTEST keyboard";
constexpr char kXTestPointer[] = "Virtual core XTEST pointer";

// Reads what the core XTest keyboard and pointer hold into `held`; false,
// with a log line, when the server cannot say.
bool readXTestDevices(::Display *dpy, HeldBits &held)
{
#ifdef QUILLMERE_HAVE_XI
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &firstEvent, &firstError)) {
        qWarning("Events: the X server has no XInput: what its XTest devices hold cannot be read");
        return false;
    }
    int count = 0;
    XDeviceInfo *devices = XListInputDevices(dpy, &count);
    bool keyboardRead = false, pointerRead = false;
    for (int i = 0; i < count; ++i) {
        const bool keyboard = devices[i].name && !std::strcmp(devices[i].name, kXTestKeyboard);
        const bool pointer = devices[i].name && !std::strcmp(devices[i].name, kXTestPointer);
        if (!keyboard && !pointer)
            continue;
        XDevice *device = XOpenDevice(dpy, devices[i].id);
        if (!device)
            continue;
        if (XDeviceState *state = XQueryDeviceState(dpy, device)) {
            XInputClass *c = state->data;
            for (int k = 0; k < state->num_classes; ++k) {
                if (keyboard && c->c_class == KeyClass) {
                    std::memcpy(held.keys, reinterpret_cast<XKeyState *>(c)->keys, sizeof held.keys);
                    keyboardRead = true;
                } else if (pointer && c->c_class == ButtonClass) {
                    std::memcpy(held.buttons, reinterpret_cast<XButtonState *>(c)->buttons, sizeof held.buttons);
                    pointerRead = true;
                }
                c = reinterpret_cast<XInputClass *>(reinterpret_cast<char *>(c) + c->length);
            }
            XFreeDeviceState(state);
        }
        XCloseDevice(dpy, device);
    }
    if (devices)
        XFreeDeviceList(devices);
    if (!keyboardRead || !pointerRead) {
        qWarning("Events: the X server's XTest keyboard and pointer could not be read: what they hold is left as it is");
        return false;
    }
    return true;
#else
    Q_UNUSED(dpy);
    Q_UNUSED(held);
    qWarning("Events: built without XInput: what the X server's XTest devices hold cannot be read");
    return false;
#endif
}

class X11Poster final : public XTestPoster
{
public:
    explicit X11Poster(::Display *dpy) : m_dpy(dpy) {}
    ~X11Poster() override { XCloseDisplay(m_dpy); }

    // Once the server is gone (the program is ending), what the last work
    // lets go of is posted nowhere: a call on the dead connection would end
    // the program inside its end.
    void mouse(const MouseEvent &e) override
    {
        if (x11ServerLost())
            return;
        // Tablet pointer and proximity records carry fields, not a move.
        if (e.type == kEventTabletPointer || e.type == kEventTabletProximity)
            return;
        XTestFakeMotionEvent(m_dpy, -1, int(e.x), int(e.y), CurrentTime);
        unsigned button = 0;
        bool press = false;
        switch (e.type) {
        case kEventLeftMouseDown: button = 1; press = true; break;
        case kEventLeftMouseUp: button = 1; break;
        case kEventRightMouseDown: button = 3; press = true; break;
        case kEventRightMouseUp: button = 3; break;
        case kEventOtherMouseDown: button = 2; press = true; break;
        case kEventOtherMouseUp: button = 2; break;
        default: break;
        }
        if (button) {
            XTestFakeButtonEvent(m_dpy, button, press, CurrentTime);
            own(m_ownButtons, button, press);
        }
        send(button && !press);
    }

    void scroll(const ScrollEvent &e) override
    {
        if (x11ServerLost())
            return;
        clicks(e.wheel1, 4, 5);
        clicks(e.wheel2, 6, 7);
        // A wheel's click ends in its button's release.
        send(e.wheel1 != 0 || e.wheel2 != 0);
    }

    void key(const KeyEvent &e) override
    {
        if (x11ServerLost())
            return;
        const uint32_t sym = keysymForMacKeyCode(e.keyCode);
        if (!sym)
            return;
        // The event's flags hold their modifiers for this key: those not held
        // already go down before it and up after it, so a flagged key never
        // leaves a modifier behind.
        KeyCode held[4];
        int heldCount = 0;
        int count = 0;
        const FlagModifier *mods = flagModifiers(&count);
        char keymap[32] = {};
        bool keymapRead = false;
        for (int i = 0; i < count && heldCount < 4; ++i) {
            const FlagModifier &m = mods[i];
            if (!(e.flags & m.flag) || sym == m.left || sym == m.right)
                continue;
            if (!keymapRead) {
                XQueryKeymap(m_dpy, keymap);
                keymapRead = true;
            }
            if (isDown(keymap, m.left) || isDown(keymap, m.right))
                continue;
            const KeyCode code = XKeysymToKeycode(m_dpy, m.left);
            if (!code)
                continue;
            XTestFakeKeyEvent(m_dpy, code, True, CurrentTime);
            held[heldCount++] = code;
        }
        keysym(sym, e.down);
        for (int i = heldCount - 1; i >= 0; --i)
            XTestFakeKeyEvent(m_dpy, held[i], False, CurrentTime);
        send(!e.down || heldCount > 0);
    }
    void systemKey(const SystemKeyEvent &e) override
    {
        if (x11ServerLost())
            return;
        keysym(keysymForMediaKey(e.keyType), e.down);
        send(!e.down);
    }

    bool pointer(PointerLocation &out) override
    {
        if (x11ServerLost())
            return false;
        Window root, child;
        int rx, ry, wx, wy;
        unsigned mask;
        if (!XQueryPointer(m_dpy, DefaultRootWindow(m_dpy), &root, &child, &rx, &ry, &wx, &wy, &mask))
            return false;
        out.x = rx;
        out.y = ry;
        return true;
    }

    int letGoOfOthers(LeftHeld *out, int capacity) override
    {
        if (x11ServerLost())
            return -1;
        // A connection of its own: the posting one belongs to whichever
        // thread posts, and Xlib is not made safe for two at once.
        ::Display *dpy = openX11Display();
        if (!dpy) {
            qWarning("Events: cannot open the X display to read what its XTest devices hold");
            return -1;
        }
        HeldBits held;
        int count = -1;
        if (readXTestDevices(dpy, held)) {
            count = 0;
            const auto gone = [&](bool button, uint32_t number) {
                if (count < capacity)
                    out[count] = LeftHeld{button, number, button ? nullptr : XKeysymToString(number)};
                ++count;
            };
            // X key codes start at 8.
            for (int code = 8; code < 256; ++code) {
                if (!bitSet(held.keys, code) || owned(m_ownKeys, code))
                    continue;
                XTestFakeKeyEvent(dpy, unsigned(code), False, CurrentTime);
                gone(false, uint32_t(XkbKeycodeToKeysym(dpy, KeyCode(code), 0, 0)));
            }
            for (int button = 1; button < 256; ++button) {
                if (!bitSet(held.buttons, button) || owned(m_ownButtons, button))
                    continue;
                XTestFakeButtonEvent(dpy, unsigned(button), False, CurrentTime);
                gone(true, uint32_t(button));
            }
            XSync(dpy, False);
        }
        XCloseDisplay(dpy);
        return count;
    }

private:
    // What this poster holds down itself, a bit for each key code and
    // button: read by letGoOfOthers, which may run on another thread than
    // the posting.
    template <size_t N>
    static void own(std::atomic<uint32_t> (&bits)[N], unsigned n, bool down)
    {
        if (n >= N * 32)
            return;
        const uint32_t bit = 1u << (n % 32);
        if (down)
            bits[n / 32].fetch_or(bit, std::memory_order_relaxed);
        else
            bits[n / 32].fetch_and(~bit, std::memory_order_relaxed);
    }
    template <size_t N>
    static bool owned(const std::atomic<uint32_t> (&bits)[N], int n)
    {
        return n >= 0 && size_t(n) < N * 32 && (bits[n / 32].load(std::memory_order_relaxed) & (1u << (n % 32)));
    }

    void clicks(int pixels, unsigned positive, unsigned negative)
    {
        const int count = wheelClicks(pixels);
        const unsigned button = pixels > 0 ? positive : negative;
        for (int i = 0; i < count; ++i) {
            XTestFakeButtonEvent(m_dpy, button, True, CurrentTime);
            XTestFakeButtonEvent(m_dpy, button, False, CurrentTime);
        }
    }

    bool isDown(const char keymap[32], uint32_t sym)
    {
        const KeyCode code = XKeysymToKeycode(m_dpy, sym);
        return code && (keymap[code / 8] & (1 << (code % 8)));
    }

    void keysym(uint32_t sym, bool down)
    {
        if (!sym)
            return;
        const KeyCode code = XKeysymToKeycode(m_dpy, sym);
        if (!code)
            return;
        XTestFakeKeyEvent(m_dpy, code, down, CurrentTime);
        own(m_ownKeys, code, down);
    }

    // A release is waited for until the server has taken it. A server that
    // lags reads a program's requests after the program may have ended, and
    // drops the rest of them once it finds the program gone (an event it
    // writes to it fails), so the release sent last as a program ends (Ctrl
    // after "-") was lost and the key stayed down for good. A press lost so
    // holds nothing. The poster reads no events: those the round trip brings
    // are dropped.
    void send(bool released)
    {
        if (released)
            XSync(m_dpy, True);
        else
            XFlush(m_dpy);
    }

    ::Display *m_dpy;
    std::atomic<uint32_t> m_ownKeys[8] = {};
    std::atomic<uint32_t> m_ownButtons[8] = {};
};

} // namespace

std::unique_ptr<XTestPoster> XTestPoster::open()
{
    ::Display *dpy = openX11Display();
    if (!dpy) {
        qWarning("Events: cannot open the X display for XTest");
        return nullptr;
    }
    int ev, err, major, minor;
    if (!XTestQueryExtension(dpy, &ev, &err, &major, &minor)) {
        qWarning("Events: the X server has no XTest");
        XCloseDisplay(dpy);
        return nullptr;
    }
    return std::make_unique<X11Poster>(dpy);
}

} // namespace quill::platform

#else

namespace quill::platform {

std::unique_ptr<XTestPoster> XTestPoster::open()
{
    qWarning("Events: built without X11 support, events are not posted to a display");
    return nullptr;
}

} // namespace quill::platform

#endif

namespace quill::platform {

int wheelClicks(int pixels)
{
    constexpr int kMaxClicks = 100;
    if (pixels == 0)
        return 0;
    // Divided before the sign goes, so that INT_MIN has a size too.
    const int clicks = pixels / 10 < 0 ? -(pixels / 10) : pixels / 10;
    return std::min(kMaxClicks, std::max(1, clicks));
}

} // namespace quill::platform
