#pragma once
// What the uinput devices share (internal to the platform): the node they
// open, making the device a libevdev description gives, and the one write
// per posting that hands the kernel its events.

#include "platform/PenTranslation.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct libevdev;
struct libevdev_uinput;

namespace quill::platform {

// QUILLMERE_UINPUT, else /dev/uinput.
QByteArray uinputNode();

// Why the uinput node `node` cannot be opened, given the error of the open
// (errno), for the log: the kernel has no uinput module, the module is not
// loaded, or the user has no access. `sysModule` is the module's folder
// (/sys/module/uinput) and `modulesDir` the running kernel's module folder
// (/lib/modules/<release>); tests give folders of their own.
QByteArray uinputUnavailable(const QByteArray &node, int error, const QString &sysModule, const QString &modulesDir);
// The same for this system.
QByteArray uinputUnavailable(const QByteArray &node, int error);

// Says, once per process and on one line, that the program has no uinput
// devices and why (`why`); every device that falls back to XTest calls it.
void sayNoUinput(const QByteArray &why);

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
