/*
 * Reports modifier key changes on X11 from XInput2 raw key events, as Mac key codes with the
 * current flags. The factory opens the display, checks for the XInput extension and passes both to
 * the monitor, which owns the connection from then on. start() selects the events and hangs a
 * socket notifier on the connection; each wake-up runs drain(), which feeds the keys into the
 * modifier state and calls the callback when that reports a change. Built without the X11
 * libraries, the factory only logs and returns null.
 */
#include "platform/ModifierMonitorX11.h"

#include "platform/LogCategories.h"

#include <QDebug>

#if defined(QUILLMERE_HAVE_X11LIBS) && defined(QUILLMERE_HAVE_XI)

#include "platform/MacKeyCodes.h"
#include "platform/X11Errors.h"

#include <QObject>
#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace quill::platform {

namespace {

class X11ModifierMonitor final : public ModifierMonitor
{
public:
    X11ModifierMonitor(::Display *dpy, int opcode) : m_dpy(dpy), m_opcode(opcode) {}

    ~X11ModifierMonitor() override
    {
        // Must come before the close: stop() still sends a request on this connection and removes
        // the notifier that listens on its socket.
        stop();
        XCloseDisplay(m_dpy);
    }

    bool start(Callback callback) override
    {
        // Replaced even while running, so a second start() swaps the callback and keeps the
        // existing subscription.
        m_callback = std::move(callback);
        if (m_notifier)
            return true;
        selectRawKeys(true);
        m_notifier = new QSocketNotifier(ConnectionNumber(m_dpy), QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { drain(); });
        qCDebug(lcPlatform, "Modifier keys: watched through XInput2 raw key events");
        return true;
    }

    void stop() override
    {
        m_callback = nullptr;
        if (!m_notifier)
            return;
        delete m_notifier;
        m_notifier = nullptr;
        selectRawKeys(false);
    }

private:
    // Raw events reach every client that asks on the root window, with no
    // grab and without taking a key from the application that has it.
    void selectRawKeys(bool on)
    {
        // All bits start clear, and selecting an empty mask is what ends the subscription when
        // `on` is false.
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        if (on) {
            XISetMask(bits, XI_RawKeyPress);
            XISetMask(bits, XI_RawKeyRelease);
        }
        XIEventMask mask;
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = sizeof bits;
        mask.mask = bits;
        XISelectEvents(m_dpy, DefaultRootWindow(m_dpy), &mask, 1);
        // XISelectEvents only queues its request; without the flush it could sit in Xlib's buffer
        // while the program waits for events.
        XFlush(m_dpy);
    }

    void drain()
    {
        // One read of the socket can bring several events into Xlib's queue, and the notifier does
        // not fire for those already read, so the queue is emptied here.
        while (XPending(m_dpy)) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            XGenericEventCookie *cookie = &ev.xcookie;
            // XGetEventData is tried last, so `continue` is reached only with no data fetched and
            // nothing to free.
            if (cookie->type != GenericEvent || cookie->extension != m_opcode || !XGetEventData(m_dpy, cookie))
                continue;
            if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
                const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
                // Group 0, level 0 gives the key's unshifted symbol, so a held Shift or another
                // layout group does not change which key is seen.
                const KeySym sym = XkbKeycodeToKeysym(m_dpy, KeyCode(raw->detail), 0, 0);
                const int code = macKeyCodeForKeysym(uint32_t(sym));
                // The sign test must precede the cast to uint16_t. The callback is tested last, so
                // the state follows the keys even when none is set.
                if (code >= 0 && m_state.change(uint16_t(code), cookie->evtype == XI_RawKeyPress) && m_callback)
                    m_callback(m_state.flags(), uint16_t(code));
            }
            XFreeEventData(m_dpy, cookie);
        }
    }

    ::Display *m_dpy;
    int m_opcode;
    QSocketNotifier *m_notifier = nullptr;
    Callback m_callback;
    ModifierKeyState m_state;
};

} // namespace

std::unique_ptr<ModifierMonitor> createX11ModifierMonitor()
{
    ::Display *dpy = openX11Display();
    if (!dpy) {
        qWarning("Modifier keys: cannot open the X display");
        return nullptr;
    }
    int opcode = 0, event = 0, error = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(dpy, &major, &minor) != Success) {
        qWarning("Modifier keys: the X server has no XInput 2.2");
        // No monitor exists yet to close the connection, so this path does it.
        XCloseDisplay(dpy);
        return nullptr;
    }
    return std::make_unique<X11ModifierMonitor>(dpy, opcode);
}

} // namespace quill::platform

#else

namespace quill::platform {

std::unique_ptr<ModifierMonitor> createX11ModifierMonitor()
{
    qWarning("Modifier keys: built without XInput2 support");
    return nullptr;
}

} // namespace quill::platform

#endif
