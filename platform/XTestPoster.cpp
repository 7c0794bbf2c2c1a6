#include "platform/XTestPoster.h"

#include "platform/MacKeyCodes.h"

#include <QDebug>

#include <algorithm>

#ifdef QUILLMERE_HAVE_X11LIBS

#include "platform/X11Errors.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

namespace quill::platform {

namespace {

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
        if (button)
            XTestFakeButtonEvent(m_dpy, button, press, CurrentTime);
        XFlush(m_dpy);
    }

    void scroll(const ScrollEvent &e) override
    {
        if (x11ServerLost())
            return;
        clicks(e.wheel1, 4, 5);
        clicks(e.wheel2, 6, 7);
        XFlush(m_dpy);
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
        XFlush(m_dpy);
    }
    void systemKey(const SystemKeyEvent &e) override
    {
        if (!x11ServerLost())
            keysym(keysymForMediaKey(e.keyType), e.down);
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

private:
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
        XFlush(m_dpy);
    }

    ::Display *m_dpy;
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
