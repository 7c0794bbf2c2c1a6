/*
 * Finds the uinput node, makes virtual input devices on it through libevdev, writes events to them
 * and words the reason when that fails. UinputDevice::create opens the node and either returns an
 * object owning the descriptor, the description and the device, or fills `why`, which sayNoUinput
 * can log. UinputDevice::write passes events on to writeEvdevEvents, which turns them into the
 * kernel's input_event records. Without libevdev at build time, create just fills `why` and
 * returns null, so callers need no build switch of their own.
 */
#include "platform/UinputDevice.h"

#include "platform/LogCategories.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <linux/input.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#ifdef QUILLMERE_HAVE_LIBEVDEV
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#endif

namespace quill::platform {

QByteArray uinputNode()
{
    QByteArray node = qgetenv("QUILLMERE_UINPUT");
    // A variable that is set but empty counts as unset.
    return node.isEmpty() ? QByteArrayLiteral("/dev/uinput") : node;
}

// Narrows the reason down in order: access, other errors by their system text, then, for an error
// that means no node or no device, whether the module is built in or loaded, absent, or merely not
// loaded. The node's name opens every answer.
QByteArray uinputUnavailable(const QByteArray &node, int error, const QString &sysModule, const QString &modulesDir)
{
    // The last part of the folder is the release: /lib/modules/6.1.0 gives 6.1.0.
    const QByteArray release = QFileInfo(modulesDir).fileName().toUtf8();
    if (error == EACCES || error == EPERM) {
        return node + ": no access; the node is given to the user of the seat's active session only, and this "
                      "session is not that one (a remote or second session?)";
    }
    // Past this line the error can only be one of these three, so the module's state explains it.
    if (error != ENOENT && error != ENODEV && error != ENXIO)
        return node + ": " + QByteArray(std::strerror(error));
    // A module the kernel can load is listed in modules.dep; a built-in one
    // in modules.builtin.
    const auto lists = [&](const char *file) {
        // A list that cannot be read counts as not naming the module.
        QFile f(modulesDir + QLatin1Char('/') + QLatin1String(file));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine(4096);
            // A modules.dep line is "path: dependencies". Only the part before the colon is
            // compared, so a module that merely depends on uinput does not match. modules.builtin
            // has bare paths, where trimming takes off the newline that would defeat endsWith.
            const int colon = line.indexOf(':');
            const QByteArray path = colon < 0 ? line.trimmed() : line.left(colon);
            // The leading slash keeps out modules whose names only end in "uinput"; the second
            // test takes compressed files such as uinput.ko.xz.
            if (path.endsWith("/uinput.ko") || path.contains("/uinput.ko."))
                return true;
        }
        return false;
    };
    if (QFileInfo::exists(sysModule) || lists("modules.builtin"))
        return node + ": uinput is in the kernel but the node is missing (a container without the device?)";
    // The module file itself is looked for as well, so a missing or stale modules.dep does not
    // lead to "no uinput module".
    bool file = lists("modules.dep");
    for (const char *ending : {"", ".xz", ".zst", ".gz"})
        file = file || QFileInfo::exists(modulesDir + QStringLiteral("/kernel/drivers/input/misc/uinput.ko") + ending);
    if (!file)
        return node + ": this kernel (" + release + ") has no uinput module";
    return node + ": the uinput module is not loaded; as root: modprobe uinput (the package loads it at boot)";
}

QByteArray uinputUnavailable(const QByteArray &node, int error)
{
    // If uname fails the release stays empty, and the lookups below then find no module lists.
    utsname names{};
    const QByteArray release = ::uname(&names) == 0 ? QByteArray(names.release) : QByteArray();
    return uinputUnavailable(node, error, QStringLiteral("/sys/module/uinput"),
                             QStringLiteral("/lib/modules/") + QString::fromUtf8(release));
}

void sayNoUinput(const QByteArray &why)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    qWarning("Events: no virtual pen, keyboard or pointer (%s). Pen pressure and tilt reach no application; the "
             "pen, keys, clicks and scrolling go through XTest, which reaches X11 windows only",
             why.constData());
}

bool writeEvdevEvents(int fd, const EvdevEvent *events, int count)
{
    // Zero events is a success without any write, even with a null pointer.
    if (count < 0 || (count > 0 && !events))
        return false;
    // Most writes are one report; a longer one goes in pieces, each taken
    // whole by the kernel, and every piece must go.
    constexpr int kPiece = 96;
    input_event buffer[kPiece];
    // 200 events go as pieces of 96, 96 and 8. A failure stops here, but the pieces before it have
    // already reached the kernel.
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, kPiece);
        for (int i = 0; i < n; ++i) {
            // Clearing the whole record leaves the time at zero and no stack bytes in what the
            // kernel is given.
            buffer[i] = input_event{};
            buffer[i].type = events[done + i].type;
            buffer[i].code = events[done + i].code;
            buffer[i].value = events[done + i].value;
        }
        const ssize_t size = ssize_t(sizeof(input_event)) * n;
        ssize_t written = 0;
        // A signal that interrupts the write before anything was taken is no failure; the same
        // piece is written again.
        do
            written = ::write(fd, buffer, size_t(size));
        while (written < 0 && errno == EINTR);
        if (written != size) {
            if (written >= 0)
                errno = EIO; // taken in part: the events after it are lost
            return false;
        }
        done += n;
    }
    return true;
}

#ifdef QUILLMERE_HAVE_LIBEVDEV

UinputDevice::UinputDevice(int fd, libevdev *description, libevdev_uinput *device, const char *what)
    : m_fd(fd), m_description(description), m_device(device), m_what(what)
{
}

// Owns `description` from the call on: both failure paths free it, and on success the object does,
// so the caller must not free it in any case.
std::unique_ptr<UinputDevice> UinputDevice::create(libevdev *description, const char *what, QByteArray &why)
{
    const QByteArray node = uinputNode();
    const int fd = ::open(node.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = uinputUnavailable(node, errno);
        libevdev_free(description);
        return nullptr;
    }
    libevdev_uinput *device = nullptr;
    const int r = libevdev_uinput_create_from_device(description, fd, &device);
    if (r != 0) {
        // libevdev returns the error as a negative errno value, hence the sign change.
        why = node + QByteArrayLiteral(": ") + QByteArray(std::strerror(-r));
        ::close(fd);
        libevdev_free(description);
        return nullptr;
    }
    qCDebug(lcPlatform, "Events: %s \"%s\" at %s", what, libevdev_get_name(description),
          libevdev_uinput_get_devnode(device) ? libevdev_uinput_get_devnode(device) : "(no node)");
    return std::unique_ptr<UinputDevice>(new UinputDevice(fd, description, device, what));
}

UinputDevice::~UinputDevice()
{
    // The device goes before its descriptor, because destroying it still uses that descriptor.
    // libevdev does not close a descriptor it was handed, so it is closed here.
    libevdev_uinput_destroy(m_device);
    ::close(m_fd);
    libevdev_free(m_description);
}

// After a failure later events are still tried; m_failed only keeps the log to one line per
// device.
void UinputDevice::write(const EvdevEvent *events, int count)
{
    if (!writeEvdevEvents(libevdev_uinput_get_fd(m_device), events, count) && !m_failed) {
        m_failed = true;
        qWarning("Events: writing to the %s failed: %s", m_what, std::strerror(errno));
    }
}

#else

UinputDevice::UinputDevice(int fd, libevdev *description, libevdev_uinput *device, const char *what)
    : m_fd(fd), m_description(description), m_device(device), m_what(what)
{
}

std::unique_ptr<UinputDevice> UinputDevice::create(libevdev *, const char *, QByteArray &why)
{
    why = uinputNode() + ": built without libevdev";
    return nullptr;
}

UinputDevice::~UinputDevice() = default;

// Here only to satisfy the class declaration: create returns no object in this build.
void UinputDevice::write(const EvdevEvent *, int) {}

#endif

} // namespace quill::platform
