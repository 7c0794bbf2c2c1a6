/*
 * Reads and changes the pressed state of X input devices over a connection opened for each call
 * and closed before it returns. Both directions find the device by its exact name in the server's
 * list. Reading walks the device's state classes and turns set bits into text, while pressing goes
 * through XTest and reports failure as false. Reading puts its failures in the list itself, so
 * they never look like an empty, released device.
 */
#include "support/XInputState.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace quill::test {

namespace {

// The device named `name` on `dpy`, opened; null when there is none.
XDevice *openDevice(::Display *dpy, const char *name)
{
    int count = 0;
    XDeviceInfo *devices = XListInputDevices(dpy, &count);
    XDevice *device = nullptr;
    for (int i = 0; i < count && !device; ++i)
        if (devices[i].name && !std::strcmp(devices[i].name, name))
            device = XOpenDevice(dpy, devices[i].id);
    if (devices)
        XFreeDeviceList(devices);
    return device;
}

} // namespace

QStringList heldOnXDevice(const char *name)
{
    ::Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return {QStringLiteral("(no X server)")};
    QStringList held;
    XDevice *device = openDevice(dpy, name);
    if (!device) {
        XCloseDisplay(dpy);
        return {QStringLiteral("(no device %1)").arg(QLatin1String(name))};
    }
    if (XDeviceState *state = XQueryDeviceState(dpy, device)) {
        XInputClass *c = state->data;
        for (int k = 0; k < state->num_classes; ++k) {
            if (c->c_class == KeyClass) {
                const XKeyState *keys = reinterpret_cast<XKeyState *>(c);
                for (int code = 0; code < 256; ++code) {
                    // The state is a bitmap with one bit per keycode: code 37 is bit 5 of byte 4.
                    if (!(keys->keys[code / 8] & (1 << (code % 8))))
                        continue;
                    const char *sym = XKeysymToString(XkbKeycodeToKeysym(dpy, KeyCode(code), 0, 0));
                    held << QStringLiteral("key %1").arg(sym ? QString::fromLatin1(sym) : QString::number(code));
                }
            } else if (c->c_class == ButtonClass) {
                const XButtonState *buttons = reinterpret_cast<XButtonState *>(c);
                for (int button = 0; button < 256; ++button)
                    if (buttons->buttons[button / 8] & (1 << (button % 8)))
                        held << QStringLiteral("button %1").arg(button);
            }
            // The classes lie end to end with differing sizes, so the next one is found by this
            // one's own length in bytes, not by array indexing.
            c = reinterpret_cast<XInputClass *>(reinterpret_cast<char *>(c) + c->length);
        }
        XFreeDeviceState(state);
    } else {
        held << QStringLiteral("(no state of %1)").arg(QLatin1String(name));
    }
    XCloseDevice(dpy, device);
    XCloseDisplay(dpy);
    return held;
}

QStringList heldOnXTestDevices()
{
    return heldOnXDevice(kXTestKeyboard) + heldOnXDevice(kXTestPointer);
}

bool pressOnXDevice(const char *name, const char *keysym, bool down)
{
    ::Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    // A keysym that no key carries gives code 0; then no device is opened and the answer is false.
    const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(keysym));
    XDevice *device = code ? openDevice(dpy, name) : nullptr;
    bool done = false;
    if (device) {
        done = XTestFakeDeviceKeyEvent(dpy, device, code, down, nullptr, 0, CurrentTime);
        // Waits until the server has handled the event, so the key has changed before the
        // connection closes and the caller looks.
        XSync(dpy, False);
        XCloseDevice(dpy, device);
    }
    XCloseDisplay(dpy);
    return done;
}

} // namespace quill::test
