#pragma once
// What the uinput devices share (internal to the platform): the node they
// open, making the device a libevdev description gives, and the one write
// per posting that hands the kernel its events.

#include "platform/PenTranslation.h"

#include <QByteArray>

#include <memory>

struct libevdev;
struct libevdev_uinput;

namespace quill::platform {

// QUILLMERE_UINPUT, else /dev/uinput.
QByteArray uinputNode();

// What a user does where no uinput device can be made, said in the warning
// of each device that falls back to XTest.
constexpr const char *kUinputRemedy =
    "The uinput module is not loaded or the udev rule is not installed; as root: copy 70-quillmere.rules "
    "to /etc/udev/rules.d, then modprobe uinput, udevadm control --reload, udevadm trigger";

// Writes `count` events to the uinput descriptor `fd`, up to 96 in one
// write, so the kernel takes a report at once; false (errno says why) when
// it did not take them all.
bool writeEvdevEvents(int fd, const EvdevEvent *events, int count);

// A device made through uinput; destroyed with the object.
class UinputDevice
{
public:
    // Makes the device `description` describes (taken over) at the uinput
    // node; null with `why` telling the reason. `what` names it in the log.
    static std::unique_ptr<UinputDevice> create(libevdev *description, const char *what, QByteArray &why);
    ~UinputDevice();
    UinputDevice(const UinputDevice &) = delete;
    UinputDevice &operator=(const UinputDevice &) = delete;

    // One write for the events; the first failure is logged.
    void write(const EvdevEvent *events, int count);

private:
    UinputDevice(int fd, libevdev *description, libevdev_uinput *device, const char *what);

    int m_fd;
    libevdev *m_description;
    libevdev_uinput *m_device;
    const char *m_what;
    bool m_failed = false;
};

} // namespace quill::platform
