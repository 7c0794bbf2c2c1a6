// The X11 backend of the global shortcuts: a passive key grab on the root
// window of the default screen, on a connection of its own that the main
// thread's event loop watches.

#include "platform/GlobalHotKey.h"

#ifdef QUILLMERE_HAVE_X11LIBS

#include "platform/X11Errors.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace quill::platform {

namespace {

// Qt keys whose X keysym is not their Latin-1 code.
const QHash<int, KeySym> &namedKeys()
{
    static const QHash<int, KeySym> table = {
        {Qt::Key_Escape, XK_Escape}, {Qt::Key_Tab, XK_Tab}, {Qt::Key_Backtab, XK_ISO_Left_Tab},
        {Qt::Key_Backspace, XK_BackSpace}, {Qt::Key_Return, XK_Return}, {Qt::Key_Enter, XK_KP_Enter},
        {Qt::Key_Insert, XK_Insert}, {Qt::Key_Delete, XK_Delete}, {Qt::Key_Pause, XK_Pause},
        {Qt::Key_Print, XK_Print}, {Qt::Key_Home, XK_Home}, {Qt::Key_End, XK_End},
        {Qt::Key_Left, XK_Left}, {Qt::Key_Up, XK_Up}, {Qt::Key_Right, XK_Right}, {Qt::Key_Down, XK_Down},
        {Qt::Key_PageUp, XK_Prior}, {Qt::Key_PageDown, XK_Next}, {Qt::Key_Space, XK_space},
        {Qt::Key_Menu, XK_Menu},
    };
    return table;
}

KeySym keysymFor(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return XK_F1 + (key - Qt::Key_F1);
    const auto named = namedKeys().constFind(key);
    if (named != namedKeys().constEnd())
        return *named;
    // Letters: Qt names the upper case, the grab wants the unshifted keysym.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= 0x20 && key <= 0xff)
        return static_cast<KeySym>(key);
    return NoSymbol;
}

unsigned int maskFor(Qt::KeyboardModifiers modifiers)
{
    unsigned int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= ControlMask;
    if (modifiers & Qt::AltModifier)
        mask |= Mod1Mask;
    if (modifiers & Qt::MetaModifier)
        mask |= Mod4Mask;
    return mask;
}

// Caps Lock, Num Lock and both: a grab for each, so a lock key left on does
// not hide the shortcut.
const unsigned int kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Set by the error handler while a grab is checked.
bool g_grabFailed = false;

int noteGrabError(Display *, XErrorEvent *)
{
    g_grabFailed = true;
    return 0;
}

class X11HotKeys final : public HotKeyBackend
{
public:
    explicit X11HotKeys(Display *dpy)
        : m_dpy(dpy)
        , m_root(DefaultRootWindow(dpy))
    {
        // Without detectable auto-repeat a held chord repeats its press.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(m_dpy, True, &supported);
        // The process's backend outlives the application object: the notifier
        // goes with the application, and the backend only closes the display.
        m_notifier = new QSocketNotifier(ConnectionNumber(m_dpy), QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { drain(); });
    }

    ~X11HotKeys() override
    {
        delete m_notifier;
        XCloseDisplay(m_dpy);
    }

    bool grab(GlobalHotKey *owner, const HotKeyChord &chord) override
    {
        release(owner);
        const KeySym sym = keysymFor(chord.key);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(m_dpy, sym);
        if (code == 0) {
            qCWarning(lcHotKey) << "key" << QKeySequence(chord.key).toString() << "has no key on this keyboard";
            return false;
        }
        const unsigned int mods = maskFor(chord.modifiers);

        XSync(m_dpy, False);
        g_grabFailed = false;
        XErrorHandler previous = XSetErrorHandler(noteGrabError);
        for (unsigned int lock : kLockVariants)
            XGrabKey(m_dpy, code, mods | lock, m_root, True, GrabModeAsync, GrabModeAsync);
        XSync(m_dpy, False);
        XSetErrorHandler(previous);
        if (g_grabFailed) {
            for (unsigned int lock : kLockVariants)
                XUngrabKey(m_dpy, code, mods | lock, m_root);
            XFlush(m_dpy);
            qCWarning(lcHotKey) << "shortcut" << QKeySequence(chord.key | int(chord.modifiers)).toString()
                                << "is taken by another program";
            return false;
        }
        m_grabs.append({owner, code, mods});
        return true;
    }

    void release(GlobalHotKey *owner) override
    {
        for (int i = m_grabs.size() - 1; i >= 0; --i) {
            const Grab g = m_grabs[i];
            if (g.owner != owner)
                continue;
            m_grabs.removeAt(i);
            if (grabbedByOther(g))
                continue;
            for (unsigned int lock : kLockVariants)
                XUngrabKey(m_dpy, g.code, g.mods | lock, m_root);
        }
        XFlush(m_dpy);
    }

private:
    struct Grab
    {
        GlobalHotKey *owner;
        KeyCode code;
        unsigned int mods;
    };

    bool grabbedByOther(const Grab &g) const
    {
        for (const Grab &other : m_grabs) {
            if (other.code == g.code && other.mods == g.mods)
                return true;
        }
        return false;
    }

    void drain()
    {
        while (XPending(m_dpy)) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            if (ev.type != KeyPress)
                continue;
            const unsigned int mods = ev.xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
            for (const Grab &g : m_grabs) {
                if (g.code == ev.xkey.keycode && g.mods == mods)
                    fire(g.owner);
            }
        }
    }

    Display *m_dpy;
    Window m_root;
    QPointer<QSocketNotifier> m_notifier;
    QList<Grab> m_grabs;
};

} // namespace

std::unique_ptr<HotKeyBackend> openX11HotKeys()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    Display *dpy = openX11Display();
    if (!dpy)
        return nullptr;
    return std::make_unique<X11HotKeys>(dpy);
}

} // namespace quill::platform

#else

namespace quill::platform {

std::unique_ptr<HotKeyBackend> openX11HotKeys()
{
    return nullptr;
}

} // namespace quill::platform

#endif
