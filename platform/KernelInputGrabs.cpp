#include "platform/KernelInputGrabs.h"

#include "platform/LogCategories.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#ifdef QUILLMERE_HAVE_UDEV
#include <libudev.h>
#endif
#ifdef QUILLMERE_HAVE_LIBEVDEV
#include <libevdev/libevdev.h>
#endif

namespace quill::platform {

#if defined(QUILLMERE_HAVE_UDEV) && defined(QUILLMERE_HAVE_LIBEVDEV)

namespace {

// Takes a positive errno value, so callers negate what libevdev returns.
QString reasonOf(int error)
{
    if (error == EACCES || error == EPERM)
        return QStringLiteral("no access (permission denied; is the udev rule installed?)");
    if (error == EBUSY)
        return QStringLiteral("another program holds it");
    return QString::fromLocal8Bit(std::strerror(error));
}

// The input subsystem also lists parents such as "input12" and nodes such as "mouse0"; "event5"
// passes. The device node is required because grab opens it.
bool isEventNode(udev_device *dev)
{
    const char *name = udev_device_get_sysname(dev);
    return name && std::strncmp(name, "event", 5) == 0 && udev_device_get_devnode(dev);
}

} // namespace

KernelInputGrabs::KernelInputGrabs() = default;

KernelInputGrabs::~KernelInputGrabs()
{
    // Nodes go first, then the notifier, and only then the monitor, whose descriptor the notifier
    // is still watching.
    for (auto &d : m_devices) {
        for (Node &node : d.second.nodes)
            letGo(node);
    }
    m_devices.clear();
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

// The USB device comes before the HID one so that all interfaces of one device share a key: two
// hidraw nodes on two interfaces give the same path. Without a USB parent, the HID device is the
// key. The parent belongs to dev and must not be unreferenced here; the path is copied, so it
// outlives dev.
QByteArray KernelInputGrabs::deviceOf(udev_device *dev)
{
    udev_device *owner = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    if (!owner)
        owner = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr);
    const char *path = owner ? udev_device_get_syspath(owner) : nullptr;
    return path ? QByteArray(path) : QByteArray();
}

// Takes the hidraw node's sysfs path, not its path under /dev. A device with no event nodes counts
// as success.
bool KernelInputGrabs::hold(const QByteArray &hidraw)
{
    if (!m_udev && !(m_udev = udev_new())) {
        qWarning("udev cannot be reached: the devices' own input nodes are not held from the desktop");
        return false;
    }
    udev_device *dev = udev_device_new_from_syspath(m_udev, hidraw.constData());
    const QByteArray owner = dev ? deviceOf(dev) : QByteArray();
    if (dev)
        udev_device_unref(dev);
    if (owner.isEmpty()) {
        qWarning("The HID device %s is gone or belongs to no device: its input nodes are not held", hidraw.constData());
        return false;
    }
    // Nodes that appear from now on are held as they come.
    watch();
    Device &device = m_devices[owner];
    const bool first = device.hidraws.empty();
    device.hidraws.insert(hidraw);
    // The scan runs for the first hidraw node only; for a second one, true means that the device
    // is already registered, not that every node was grabbed.
    if (!first)
        return true;

    udev_enumerate *en = udev_enumerate_new(m_udev);
    if (!en)
        return false;
    udev_device *parent = udev_device_new_from_syspath(m_udev, owner.constData());
    udev_enumerate_add_match_subsystem(en, "input");
    if (parent)
        udev_enumerate_add_match_parent(en, parent);
    udev_enumerate_scan_devices(en);
    std::vector<std::pair<QByteArray, QByteArray>> found;
    udev_list_entry *item;
    udev_list_entry_foreach(item, udev_enumerate_get_list_entry(en)) {
        if (udev_device *node = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(item))) {
            // The owner is compared again because the parent match takes in everything below it,
            // including other USB devices behind a hub, and is left out altogether when parent is
            // null.
            if (isEventNode(node) && deviceOf(node) == owner)
                found.emplace_back(udev_device_get_syspath(node), udev_device_get_devnode(node));
            udev_device_unref(node);
        }
    }
    udev_enumerate_unref(en);
    if (parent)
        udev_device_unref(parent);
    bool all = true;
    // grab stands before "&& all" so that one refused node does not keep the rest from being
    // tried.
    for (const auto &f : found)
        all = grab(device, f.first, f.second) && all;
    qCDebug(lcPlatform, "the kernel's input nodes of %s held from the desktop: %d of %d", owner.constData(),
            int(device.nodes.size()), int(found.size()));
    return all;
}

// Searches the stored sets instead of asking udev, so it also works once the hidraw node has left
// sysfs. An unknown path changes nothing.
void KernelInputGrabs::release(const QByteArray &hidraw)
{
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
        if (!it->second.hidraws.erase(hidraw))
            continue;
        if (it->second.hidraws.empty()) {
            for (Node &node : it->second.nodes)
                letGo(node);
            qCDebug(lcPlatform, "the kernel's input nodes of %s are the desktop's again", it->first.constData());
            m_devices.erase(it);
        }
        // Leaving here also keeps the loop from advancing an iterator that erase has just
        // invalidated.
        return;
    }
}

QStringList KernelInputGrabs::heldNodes() const
{
    QStringList nodes;
    for (const auto &d : m_devices) {
        for (const Node &node : d.second.nodes)
            nodes << QString::fromUtf8(node.devnode);
    }
    return nodes;
}

// Safe to repeat for a node already held, which happens when both the scan and the monitor report
// it.
bool KernelInputGrabs::grab(Device &device, const QByteArray &syspath, const QByteArray &devnode)
{
    for (const Node &node : device.nodes) {
        if (node.syspath == syspath)
            return true;
    }
    Node node;
    node.syspath = syspath;
    node.devnode = devnode;
    // Nothing is ever read: the kernel keeps a held node's events for its
    // holder alone and drops what overflows.
    node.fd = ::open(devnode.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int error = node.fd < 0 ? errno : 0;
    if (!error) {
        const int r = libevdev_new_from_fd(node.fd, &node.evdev);
        if (r < 0) {
            error = -r;
            node.evdev = nullptr;
        } else if (const int g = libevdev_grab(node.evdev, LIBEVDEV_GRAB); g < 0) {
            error = -g;
        }
    }
    if (error) {
        letGo(node);
        // One warning per node path until a grab succeeds, which clears the mark.
        if (!m_saidRefused.contains(syspath)) {
            m_saidRefused.insert(syspath);
            qWarning("The device's own input node %s cannot be held from the desktop, which sees its input beside "
                     "the driver's: %s",
                     devnode.constData(), qUtf8Printable(reasonOf(error)));
        }
        return false;
    }
    m_saidRefused.remove(syspath);
    // The copy in the list now owns the descriptor and the evdev handle, so letGo must run before
    // it is erased.
    device.nodes.push_back(node);
    return true;
}

// Also cleans up a node that grab only half opened. The descriptor is closed last because the
// ungrab needs it and libevdev_free leaves it open.
void KernelInputGrabs::letGo(Node &node)
{
    if (node.evdev) {
        // A node that is gone refuses; closing it lets go all the same.
        libevdev_grab(node.evdev, LIBEVDEV_UNGRAB);
        libevdev_free(node.evdev);
    }
    node.evdev = nullptr;
    if (node.fd >= 0)
        ::close(node.fd);
    node.fd = -1;
}

// Needs m_udev. After a failure m_monitor stays null, so the next hold tries again.
void KernelInputGrabs::watch()
{
    if (m_monitor)
        return;
    // "udev" delivers events after the rules have run, so a new node already has its permissions;
    // "kernel" would deliver them earlier.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "input", nullptr) < 0
        || udev_monitor_enable_receiving(m_monitor) < 0) {
        qWarning("No udev monitor: input nodes a held device makes later reach the desktop");
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        return;
    }
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { onUevent(); });
}

void KernelInputGrabs::onUevent()
{
    // Drains all waiting events, until receiving gives null.
    while (udev_device *dev = m_monitor ? udev_monitor_receive_device(m_monitor) : nullptr) {
        const char *action = udev_device_get_action(dev);
        const QByteArray syspath(udev_device_get_syspath(dev));
        if (action && std::strcmp(action, "remove") == 0) {
            // Matched by stored path, since a removed node's parents may be gone too. The device
            // entry stays, so nodes that come back are grabbed again.
            for (auto &d : m_devices) {
                auto &nodes = d.second.nodes;
                for (auto it = nodes.begin(); it != nodes.end(); ++it) {
                    if (it->syspath == syspath) {
                        letGo(*it);
                        nodes.erase(it);
                        break;
                    }
                }
            }
        } else if (action && std::strcmp(action, "add") == 0 && isEventNode(dev)) {
            // find, not [], so that devices nobody holds get no entry.
            auto it = m_devices.find(deviceOf(dev));
            if (it != m_devices.end())
                grab(it->second, syspath, QByteArray(udev_device_get_devnode(dev)));
        }
        udev_device_unref(dev);
    }
}

#else // no udev or no libevdev

KernelInputGrabs::KernelInputGrabs() = default;
KernelInputGrabs::~KernelInputGrabs() = default;

bool KernelInputGrabs::hold(const QByteArray &)
{
    // Shared by all instances: one warning per process, though every call returns false.
    static bool said = false;
    if (!said)
        qWarning("This build cannot hold the devices' own input nodes (no libevdev or libudev): the desktop sees "
                 "their input beside the driver's");
    said = true;
    return false;
}

void KernelInputGrabs::release(const QByteArray &) {}

QStringList KernelInputGrabs::heldNodes() const
{
    return {};
}

#endif

} // namespace quill::platform
