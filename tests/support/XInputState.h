#pragma once
// The X server's input devices as the test itself reads and plays them,
// through the X Input and XTest extensions, never through the programs' own
// code: what the XTest devices hold after a program that posted through them
// is gone, and a key the user holds on the server's own keyboard.

#include <QByteArray>
#include <QStringList>

namespace quill::test {

// The devices that XTest's core requests post through; every program posting
// through XTest shares them.
constexpr char kXTestKeyboard[] = "Virtual core XTEST keyboard";
constexpr char kXTestPointer[] = "Virtual core XTEST pointer";
// Xvfb's own keyboard, standing for the user's real one.
constexpr char kXvfbKeyboard[] = "Xvfb keyboard";

// What the device `device` of the X server on DISPLAY holds down, each key by
// its keysym ("key Control_L"; its code when it has none) and each button by
// its number ("button 1"); "(no device ...)" when the server has no such
// device.
QStringList heldOnXDevice(const char *device);

// What the core XTest keyboard and pointer hold down, in one list.
QStringList heldOnXTestDevices();

// Presses (`down`) or lets go of the key `keysym` ("a", "Control_L") on the
// device `device` through XTest's device requests, as that keyboard itself
// would; the key stays as it is after the test's connection closes. False
// when the server has no such device or key.
bool pressOnXDevice(const char *device, const char *keysym, bool down);

} // namespace quill::test
