#pragma once
// The kernel's own input nodes of a HID device: the event nodes its HID
// drivers give the desktop beside the hidraw node the programs read, on every
// interface of the device. While they are held (EVIOCGRAB, through libevdev)
// no other reader gets their events, so the desktop sees the device only as
// the driver posts it. The kernel lets go of a node when it is closed, so a
// holder that ends, however it ends, leaves the device to the desktop again.
//
// Nodes are found through udev below the device the hidraw node belongs to
// (its USB device; off USB, its HID device), those there now and those that
// appear while the device is held. Main thread only; nothing here runs on the
// pen's path.

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <map>
#include <set>
#include <vector>

class QSocketNotifier;
struct udev;
struct udev_device;
struct udev_monitor;
struct libevdev;

namespace quill::platform {

class KernelInputGrabs final : public QObject
{
public:
    KernelInputGrabs();
    ~KernelInputGrabs() override; // lets go of every node

    // Holds the event nodes of the device that the hidraw node at the sysfs
    // path `hidraw` belongs to. False, with one log line a node, when one of
    // them cannot be held (the others are held all the same).
    bool hold(const QByteArray &hidraw);
    // Lets go of them once no hidraw node of that device is held any more.
    void release(const QByteArray &hidraw);
    // The device nodes held now.
    QStringList heldNodes() const;

private:
    struct Node {
        QByteArray syspath;
        QByteArray devnode;
        int fd = -1;
        libevdev *evdev = nullptr;
    };
    struct Device {
        std::set<QByteArray> hidraws; // the hidraw nodes held through it
        std::vector<Node> nodes;
    };

    // The sysfs path of the device whose event nodes go with `dev`.
    static QByteArray deviceOf(udev_device *dev);
    bool grab(Device &device, const QByteArray &syspath, const QByteArray &devnode);
    static void letGo(Node &node);
    void watch();
    void onUevent();

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    std::map<QByteArray, Device> m_devices; // by the device's sysfs path
    QSet<QByteArray> m_saidRefused;         // nodes whose refusal was logged
};

} // namespace quill::platform
