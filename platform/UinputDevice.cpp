#include "platform/UinputDevice.h"

#include <QDebug>

#include <linux/input.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#ifdef QUILLMERE_HAVE_LIBEVDEV
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#endif

namespace quill::platform {

QByteArray uinputNode()
{
    QByteArray node = qgetenv("QUILLMERE_UINPUT");
    return node.isEmpty() ? QByteArrayLiteral("/dev/uinput") : node;
}

bool writeEvdevEvents(int fd, const EvdevEvent *events, int count)
{
    if (count < 0 || (count > 0 && !events))
        return false;
    // Most writes are one report; a longer one goes in pieces, each taken
    // whole by the kernel, and every piece must go.
    constexpr int kPiece = 96;
    input_event buffer[kPiece];
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, kPiece);
        for (int i = 0; i < n; ++i) {
            buffer[i] = input_event{};
            buffer[i].type = events[done + i].type;
            buffer[i].code = events[done + i].code;
            buffer[i].value = events[done + i].value;
        }
        const ssize_t size = ssize_t(sizeof(input_event)) * n;
        ssize_t written = 0;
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

std::unique_ptr<UinputDevice> UinputDevice::create(libevdev *description, const char *what, QByteArray &why)
{
    const QByteArray node = uinputNode();
    const int fd = ::open(node.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = node + QByteArrayLiteral(": ") + QByteArray(std::strerror(errno));
        libevdev_free(description);
        return nullptr;
    }
    libevdev_uinput *device = nullptr;
    const int r = libevdev_uinput_create_from_device(description, fd, &device);
    if (r != 0) {
        why = node + QByteArrayLiteral(": ") + QByteArray(std::strerror(-r));
        ::close(fd);
        libevdev_free(description);
        return nullptr;
    }
    qInfo("Events: %s \"%s\" at %s", what, libevdev_get_name(description),
          libevdev_uinput_get_devnode(device) ? libevdev_uinput_get_devnode(device) : "(no node)");
    return std::unique_ptr<UinputDevice>(new UinputDevice(fd, description, device, what));
}

UinputDevice::~UinputDevice()
{
    libevdev_uinput_destroy(m_device);
    ::close(m_fd);
    libevdev_free(m_description);
}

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

void UinputDevice::write(const EvdevEvent *, int) {}

#endif

} // namespace quill::platform
