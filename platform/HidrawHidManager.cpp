#include "platform/HidrawHidManager.h"
#include "platform/ReportQueue.h"

#include "platform/KernelInputGrabs.h"

#include <QDebug>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#ifdef QUILLMERE_HAVE_HIDAPI
#include <hidapi.h>
#endif
#ifdef QUILLMERE_HAVE_UDEV
#include <libudev.h>
#endif
#ifdef QUILLMERE_HAVE_LIBUSB
#include <libusb.h>
#endif

namespace quill::platform {

namespace {

// Reports read from one device that may wait for the main thread; the
// kernel's own buffer of a hidraw reader holds 64.
constexpr size_t kQueuedReports = 256;

// One short item of a report descriptor.
struct DescriptorItem {
    int type = 0; // 0 main, 1 global, 2 local
    int tag = 0;
    uint32_t value = 0; // its data, zero-extended
    size_t size = 0;    // bytes of data: 0, 1, 2 or 4
};

// Hands each short item of a report descriptor to `f`, skipping long items,
// which no defined item uses; false when the end cuts an item off.
template <typename F>
bool forEachItem(const uint8_t *d, size_t length, F &&f)
{
    size_t i = 0;
    while (i < length) {
        const uint8_t prefix = d[i];
        if (prefix == 0xFE) { // a long item: its own size byte says how far to skip
            if (i + 2 >= length || i + 3 + d[i + 1] > length)
                return false;
            i += 3 + d[i + 1];
            continue;
        }
        DescriptorItem item;
        item.size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (i + 1 + item.size > length)
            return false;
        for (size_t k = 0; k < item.size; ++k)
            item.value |= uint32_t(d[i + 1 + k]) << (8 * k);
        item.type = (prefix >> 2) & 3;
        item.tag = prefix >> 4;
        if (!f(item))
            return false;
        i += 1 + item.size;
    }
    return true;
}

// The item's data as the signed number of its size.
int64_t signedValue(uint32_t value, size_t size)
{
    return size == 0 ? 0 : size == 1 ? int8_t(value) : size == 2 ? int16_t(value) : int32_t(value);
}

} // namespace

void maxReportSizes(const uint8_t *d, size_t length, int &maxInput, int &maxOutput)
{
    struct Globals {
        uint32_t size = 0, count = 0, id = 0;
    };
    Globals g;
    std::vector<Globals> stack;
    std::map<uint32_t, uint32_t> inBits, outBits;
    bool numbered = false;
    forEachItem(d, length, [&](const DescriptorItem &item) {
        const uint32_t value = item.value;
        if (item.type == 1) { // global
            if (item.tag == 7)
                g.size = value;
            else if (item.tag == 8) {
                g.id = value;
                numbered = true;
            } else if (item.tag == 9)
                g.count = value;
            else if (item.tag == 10)
                stack.push_back(g);
            else if (item.tag == 11 && !stack.empty()) {
                g = stack.back();
                stack.pop_back();
            }
        } else if (item.type == 0) { // main
            const uint64_t bits = uint64_t(g.size) * g.count;
            if (item.tag == 8)
                inBits[g.id] += static_cast<uint32_t>(std::min<uint64_t>(bits, 1u << 20));
            else if (item.tag == 9)
                outBits[g.id] += static_cast<uint32_t>(std::min<uint64_t>(bits, 1u << 20));
        }
        return true;
    });
    auto largest = [numbered](const std::map<uint32_t, uint32_t> &m) {
        uint32_t best = 0;
        for (const auto &r : m)
            best = std::max(best, r.second);
        // A descriptor of many huge fields must not size a buffer of hundreds of megabytes.
        return best ? std::min(kMaxReportSize, static_cast<int>((best + 7) / 8 + (numbered ? 1 : 0))) : 0;
    };
    maxInput = largest(inBits);
    maxOutput = largest(outBits);
}

bool penLogicalMaximum(const uint8_t *d, size_t length, int64_t &maxX, int64_t &maxY)
{
    maxX = maxY = 0;
    struct Globals {
        uint32_t page = 0;
        int64_t logicalMinimum = 0;
        uint32_t logicalMaximum = 0; // as sent; its sign depends on the minimum's
        size_t maximumSize = 0;
    };
    // A usage, or a range of them; a 4-byte one carries its own page.
    struct Usages {
        uint32_t first = 0, last = 0;
        bool ownPage = false;
    };
    constexpr uint32_t kGenericDesktop = 0x01, kDigitizers = 0x0D, kX = 0x30, kY = 0x31;
    Globals g;
    std::vector<Globals> stack;
    std::vector<Usages> usages;
    std::vector<bool> digitizer; // per open collection: inside one of the Digitizers page
    int64_t x = 0, y = 0;
    const auto names = [&](uint32_t page, uint32_t usage) {
        for (const Usages &u : usages) {
            const uint32_t pageOf = u.ownPage ? u.first >> 16 : g.page;
            const uint32_t lo = u.ownPage ? u.first & 0xFFFF : u.first, hi = u.ownPage ? u.last & 0xFFFF : u.last;
            if (pageOf == page && usage >= lo && usage <= hi)
                return true;
        }
        return false;
    };
    const bool whole = forEachItem(d, length, [&](const DescriptorItem &item) {
        const uint32_t value = item.value;
        if (item.type == 1) { // global
            if (item.tag == 0)
                g.page = value;
            else if (item.tag == 1)
                g.logicalMinimum = signedValue(value, item.size);
            else if (item.tag == 2) {
                g.logicalMaximum = value;
                g.maximumSize = item.size;
            } else if (item.tag == 10)
                stack.push_back(g);
            else if (item.tag == 11) {
                if (stack.empty())
                    return false;
                g = stack.back();
                stack.pop_back();
            }
        } else if (item.type == 2) { // local
            if (item.tag == 0 || item.tag == 1) // a usage, or the start of a range whose end follows
                usages.push_back({value, value, item.size == 4});
            else if (item.tag == 2 && !usages.empty())
                usages.back().last = value;
        } else if (item.type == 0) { // main
            if (item.tag == 10) {
                const bool outer = !digitizer.empty() && digitizer.back();
                const bool own = !usages.empty() && (usages.front().ownPage ? usages.front().first >> 16 : g.page) == kDigitizers;
                digitizer.push_back(outer || own);
            } else if (item.tag == 12) {
                if (digitizer.empty())
                    return false;
                digitizer.pop_back();
            } else if (item.tag == 8 && !digitizer.empty() && digitizer.back()) {
                // Unsigned unless the minimum is below zero, as the kernel reads it.
                const int64_t maximum = g.logicalMinimum < 0 ? signedValue(g.logicalMaximum, g.maximumSize)
                                                             : int64_t(g.logicalMaximum);
                if (!x && names(kGenericDesktop, kX))
                    x = maximum;
                if (!y && names(kGenericDesktop, kY))
                    y = maximum;
            }
            usages.clear();
        }
        return true;
    });
    if (!whole || !digitizer.empty() || x <= 0 || y <= 0)
        return false;
    maxX = x;
    maxY = y;
    return true;
}

namespace {

// Finds nothing: a build without hidapi still runs and answers commands.
class NoHidManager final : public HidManager
{
public:
    bool start() override
    {
        qWarning() << "This build has no USB HID support; no device will be found";
        return false;
    }
    void stop() override {}
    bool isAttached(uint32_t) const override { return false; }
    bool properties(uint32_t, HidDeviceProperties &) const override { return false; }
    bool canReadDescriptors(uint32_t) const override { return false; }
    int readStringDescriptor(uint32_t, int, uint8_t *, size_t) override { return kHidNoDevice; }
    int open(uint32_t) override { return kHidNoDevice; }
    int writeOutputReport(uint32_t, const uint8_t *, size_t) override { return kHidNoDevice; }
    void setInputReportCallback(uint32_t, InputReportCallback) override {}
    bool holdKernelInput(uint32_t, bool) override { return false; }
};

#if defined(QUILLMERE_HAVE_HIDAPI) && defined(QUILLMERE_HAVE_UDEV)

QString sysattr(udev_device *dev, const char *name)
{
    const char *v = dev ? udev_device_get_sysattr_value(dev, name) : nullptr;
    return v ? QString::fromUtf8(v).trimmed() : QString();
}

QString udevProperty(udev_device *dev, const char *name)
{
    const char *v = dev ? udev_device_get_property_value(dev, name) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

#ifdef QUILLMERE_HAVE_LIBUSB
// Why a raw USB request failed, in the words of the log line.
QString usbReason(int error)
{
    switch (error) {
    case LIBUSB_ERROR_ACCESS:
        return QStringLiteral("no access (permission denied; is the udev rule installed?)");
    case LIBUSB_ERROR_BUSY:
        return QStringLiteral("busy");
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return QStringLiteral("gone");
    default:
        return QString::fromLatin1(libusb_error_name(error));
    }
}
#endif

// hidraw nodes found and followed through udev, opened through hidapi's hidraw
// flavour, which leaves the kernel's HID driver in place; the string
// descriptors come through libusb as plain control requests, which claim no
// interface.
class HidrawHidManager final : public QObject, public HidManager
{
public:
    ~HidrawHidManager() override { stop(); }

    bool start() override
    {
        if (m_running)
            return true;
        if (hid_init() != 0) {
            qWarning() << "hidapi cannot start";
            return false;
        }
        m_udev = udev_new();
        if (!m_udev) {
            qWarning() << "udev cannot be reached; no HID device will be found";
            hid_exit();
            return false;
        }
#ifdef QUILLMERE_HAVE_LIBUSB
        // Devices come from udev, each by its own node: libusb needs no list
        // of its own.
        libusb_set_option(nullptr, LIBUSB_OPTION_NO_DEVICE_DISCOVERY);
        if (libusb_init(&m_usb) != 0) {
            qWarning() << "libusb cannot start; string descriptors cannot be read";
            m_usb = nullptr;
        }
#endif
        m_running = true;
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
        if (m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) == 0
            && udev_monitor_enable_receiving(m_monitor) == 0) {
            m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, [this] { onUevent(); });
        } else {
            qWarning() << "No udev monitor: devices plugged in later are not seen";
            if (m_monitor)
                udev_monitor_unref(m_monitor);
            m_monitor = nullptr;
        }
        QTimer::singleShot(0, this, [this] { enumerate(); });
        return true;
    }

    void stop() override
    {
        if (!m_running)
            return;
        m_running = false;
        delete m_notifier;
        m_notifier = nullptr;
        for (auto &e : m_devices)
            closeEntry(*e.second);
        m_devices.clear();
        m_grabs.reset();
        m_failed.clear();
        m_saidNoUsb.clear();
        if (m_monitor)
            udev_monitor_unref(m_monitor);
        m_monitor = nullptr;
        udev_unref(m_udev);
        m_udev = nullptr;
#ifdef QUILLMERE_HAVE_LIBUSB
        if (m_usb)
            libusb_exit(m_usb);
        m_usb = nullptr;
#endif
        hid_exit();
    }

    bool isAttached(uint32_t id) const override { return m_devices.count(id) != 0; }

    bool properties(uint32_t id, HidDeviceProperties &out) const override
    {
        auto it = m_devices.find(id);
        if (it == m_devices.end())
            return false;
        out = it->second->props;
        return true;
    }

    bool canReadDescriptors(uint32_t id) const override
    {
        auto it = m_devices.find(id);
#ifdef QUILLMERE_HAVE_LIBUSB
        return it != m_devices.end() && it->second->usb;
#else
        Q_UNUSED(it);
        return false;
#endif
    }

    int readStringDescriptor(uint32_t id, int index, uint8_t *buffer, size_t length) override
    {
        auto it = m_devices.find(id);
        if (it == m_devices.end())
            return kHidNoDevice;
#ifdef QUILLMERE_HAVE_LIBUSB
        if (!it->second->usb)
            return kHidNotOpen;
        const int r = getStringDescriptor(it->second->usb, it->second->language, index, buffer, length);
        if (r == LIBUSB_ERROR_PIPE)
            return kHidNoDescriptor;
        return r < 0 ? kHidIoError : r;
#else
        Q_UNUSED(index);
        Q_UNUSED(buffer);
        Q_UNUSED(length);
        return kHidNotOpen;
#endif
    }

    int open(uint32_t id) override
    {
        auto it = m_devices.find(id);
        if (it == m_devices.end())
            return kHidNoDevice;
        Entry &e = *it->second;
        if (e.hid)
            return kHidOk;
        e.hid = hid_open_path(e.devnode.constData());
        if (!e.hid) {
            qWarning().noquote() << "The HID device" << e.devnode << "cannot be opened:" << QString::fromWCharArray(hid_error(nullptr));
            return kHidNotOpen;
        }
        startReader(e);
        return kHidOk;
    }

    int writeOutputReport(uint32_t id, const uint8_t *report, size_t length) override
    {
        auto it = m_devices.find(id);
        if (it == m_devices.end())
            return kHidNoDevice;
        if (!report || length == 0 || length > size_t(kMaxReportSize))
            return kHidBadArgument;
        if (!it->second->hid && open(id) != kHidOk)
            return kHidNotOpen;
        return hid_write(it->second->hid, report, length) < 0 ? kHidIoError : kHidOk;
    }

    void setInputReportCallback(uint32_t id, InputReportCallback cb) override
    {
        auto it = m_devices.find(id);
        if (it != m_devices.end())
            it->second->onInput = std::move(cb);
    }

    bool holdKernelInput(uint32_t id, bool hold) override
    {
        auto it = m_devices.find(id);
        if (it == m_devices.end())
            return false;
        Entry &e = *it->second;
        if (hold == e.heldInput)
            return true;
        e.heldInput = hold;
        if (!hold) {
            m_grabs->release(e.syspath);
            return true;
        }
        if (!m_grabs)
            m_grabs = std::make_unique<KernelInputGrabs>();
        return m_grabs->hold(e.syspath);
    }

private:
    struct Entry {
        QByteArray syspath;
        QByteArray devnode;
        uint32_t serviceId = 0;
        HidDeviceProperties props;
        hid_device *hid = nullptr;
#ifdef QUILLMERE_HAVE_LIBUSB
        libusb_device_handle *usb = nullptr;
        int usbFd = -1;          // the USB node libusb works on; libusb leaves it open
        uint16_t language = 0;   // the first language of string descriptor 0
#endif
        std::thread reader;
        std::shared_ptr<ReportQueue> reports;
        std::shared_ptr<std::atomic<bool>> stopReader = std::make_shared<std::atomic<bool>>(false);
        InputReportCallback onInput;
        bool heldInput = false; // its kernel input nodes are held from the desktop
    };

#ifdef QUILLMERE_HAVE_LIBUSB
    static int getStringDescriptor(libusb_device_handle *usb, uint16_t language, int index, uint8_t *buffer,
                                   size_t length)
    {
        return libusb_control_transfer(usb, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                       static_cast<uint16_t>((LIBUSB_DT_STRING << 8) | (index & 0xFF)), language, buffer,
                                       static_cast<uint16_t>(std::min<size_t>(length, 0xFFFF)), 1000);
    }
#endif

    void enumerate()
    {
        if (!m_running)
            return;
        udev_enumerate *en = udev_enumerate_new(m_udev);
        if (!en)
            return;
        udev_enumerate_add_match_subsystem(en, "hidraw");
        udev_enumerate_scan_devices(en);
        std::vector<QByteArray> paths;
        udev_list_entry *item;
        udev_list_entry_foreach(item, udev_enumerate_get_list_entry(en))
            paths.emplace_back(udev_list_entry_get_name(item));
        udev_enumerate_unref(en);
        for (const QByteArray &path : paths) {
            if (!m_running)
                return;
            if (udev_device *dev = udev_device_new_from_syspath(m_udev, path.constData())) {
                consider(dev);
                udev_device_unref(dev);
            }
        }
        markFirstScanDone();
    }

    void onUevent()
    {
        // Each event is read before any callback runs, so a callback that stops
        // the manager leaves no device of the monitor behind.
        std::vector<std::pair<QByteArray, udev_device *>> events;
        while (udev_device *dev = m_monitor ? udev_monitor_receive_device(m_monitor) : nullptr) {
            const char *action = udev_device_get_action(dev);
            events.emplace_back(QByteArray(action ? action : ""), dev);
        }
        for (auto &ev : events) {
            if (m_running) {
                if (ev.first == "remove")
                    removeDevice(QByteArray(udev_device_get_syspath(ev.second)));
                else if (ev.first == "add" || ev.first == "change" || ev.first == "bind")
                    consider(ev.second);
            }
            udev_device_unref(ev.second);
        }
    }

    // A hidraw node that appeared (or came back): it arrives when it is one of
    // ours and everything it needs can be read; otherwise one line says why.
    void consider(udev_device *dev)
    {
        const QByteArray syspath(udev_device_get_syspath(dev));
        for (const auto &e : m_devices) {
            if (e.second->syspath == syspath)
                return;
        }
        udev_device *hid = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr);
        unsigned bus = 0, vendor = 0, product = 0;
        if (!hid || std::sscanf(udevProperty(hid, "HID_ID").toLatin1().constData(), "%x:%x:%x", &bus, &vendor, &product) != 3)
            return; // not a HID device udev can tell us about: nothing of ours
        if (vendor > 0xFFFF || product > 0xFFFF || !matches(uint16_t(vendor), uint16_t(product)))
            return;
        auto e = std::make_unique<Entry>();
        e->syspath = syspath;
        e->devnode = QByteArray(udev_device_get_devnode(dev));
        e->props.vendorId = uint16_t(vendor);
        e->props.productId = uint16_t(product);
        const QString name = QStringLiteral("%1 (%2:%3)")
                                 .arg(e->devnode.isEmpty() ? QString::fromUtf8(syspath) : QString::fromUtf8(e->devnode))
                                 .arg(vendor, 4, 16, QLatin1Char('0'))
                                 .arg(product, 4, 16, QLatin1Char('0'));
        const QString reason = describe(dev, hid, bus, *e);
        if (!reason.isEmpty()) {
            if (!m_failed.contains(syspath))
                qWarning().noquote() << "The HID device" << name << "is left out until it is plugged in again:" << reason;
            m_failed.insert(syspath);
            closeEntry(*e);
            return;
        }
        m_failed.remove(syspath);
        e->serviceId = m_ids.take();
        if (!e->serviceId) {
            qWarning().noquote() << "No service id left for the HID device" << name;
            closeEntry(*e);
            return;
        }
        const uint32_t id = e->serviceId;
        m_devices[id] = std::move(e);
        deliverArrival(id);
    }

    // Fills in what the device says of itself; the reason it cannot be used,
    // or an empty string.
    QString describe(udev_device *dev, udev_device *hid, unsigned bus, Entry &e)
    {
        if (e.devnode.isEmpty())
            return QStringLiteral("it has no device node");
        udev_device *usbInterface = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_interface");
        udev_device *usbDevice = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
        e.props.product = sysattr(usbDevice, "product");
        if (e.props.product.isEmpty())
            e.props.product = udevProperty(hid, "HID_NAME");
        e.props.manufacturer = sysattr(usbDevice, "manufacturer");
        e.props.serialNumber = sysattr(usbDevice, "serial");
        if (e.props.serialNumber.isEmpty())
            e.props.serialNumber = udevProperty(hid, "HID_UNIQ");
        bool ok = false;
        const int interfaceNumber = sysattr(usbInterface, "bInterfaceNumber").toInt(&ok, 16);
        e.props.interfaceNumber = ok ? interfaceNumber : -1;

        QFile descriptor(QString::fromUtf8(udev_device_get_syspath(hid)) + QStringLiteral("/report_descriptor"));
        if (!descriptor.open(QIODevice::ReadOnly))
            return QStringLiteral("its report descriptor cannot be read: ") + descriptor.errorString();
        const QByteArray d = descriptor.read(4096); // the kernel's own limit
        if (d.isEmpty())
            return QStringLiteral("its report descriptor is empty");
        maxReportSizes(reinterpret_cast<const uint8_t *>(d.constData()), size_t(d.size()), e.props.maxInputReportSize,
                       e.props.maxOutputReportSize);
        penLogicalMaximum(reinterpret_cast<const uint8_t *>(d.constData()), size_t(d.size()), e.props.penMaxX,
                          e.props.penMaxY);

        if (bus != 3 || !usbDevice)
            return QString(); // not on USB: it has no string descriptors to read
#ifdef QUILLMERE_HAVE_LIBUSB
        // Without its USB node the device still draws, with an empty identity.
        const QString why = openUsbNode(usbDevice, e);
        if (!why.isEmpty() && !m_saidNoUsb.contains(e.syspath)) {
            m_saidNoUsb.insert(e.syspath);
            qWarning().noquote() << "The HID device" << e.devnode << "is used without its identity (sizes, names):" << why;
        }
#endif
        return QString();
    }

#ifdef QUILLMERE_HAVE_LIBUSB
    // Opens the USB device node udev names for the device and hands its
    // descriptor to libusb; the reason it cannot be had, or an empty string.
    QString openUsbNode(udev_device *usbDevice, Entry &e)
    {
        if (!m_usb)
            return QStringLiteral("libusb cannot start");
        const char *node = udev_device_get_devnode(usbDevice);
        if (!node)
            return QStringLiteral("its USB device has no device node");
        e.usbFd = ::open(node, O_RDWR | O_CLOEXEC);
        if (e.usbFd < 0) {
            const int error = errno;
            return QStringLiteral("its USB device %1 cannot be opened: %2")
                .arg(QString::fromUtf8(node),
                     error == EACCES || error == EPERM
                         ? QStringLiteral("no access (permission denied; is the udev rule installed?)")
                         : QString::fromLocal8Bit(std::strerror(error)));
        }
        const int r = libusb_wrap_sys_device(m_usb, intptr_t(e.usbFd), &e.usb);
        if (r != 0) {
            e.usb = nullptr;
            return QStringLiteral("its USB device %1 cannot be used: %2").arg(QString::fromUtf8(node), usbReason(r));
        }
        // The strings are asked in the device's first language; a stall (no
        // strings at all) is an answer too.
        uint8_t languages[255] = {};
        const int n = libusb_control_transfer(e.usb, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                              uint16_t(LIBUSB_DT_STRING << 8), 0, languages, sizeof languages, 1000);
        if (n < 0 && n != LIBUSB_ERROR_PIPE) {
            libusb_close(e.usb);
            e.usb = nullptr;
            return QStringLiteral("its string descriptors cannot be read: ") + usbReason(n);
        }
        e.language = n >= 4 ? uint16_t(languages[2] | languages[3] << 8) : 0;
        return QString();
    }
#endif

    void removeDevice(const QByteArray &syspath)
    {
        m_failed.remove(syspath);
        m_saidNoUsb.remove(syspath);
        for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
            if (it->second->syspath != syspath)
                continue;
            const uint32_t id = it->first;
            closeEntry(*it->second);
            m_devices.erase(it);
            m_ids.release(id);
            deliverRemoval(id);
            return;
        }
    }

    void startReader(Entry &e)
    {
        // hidapi reads block: one thread per open device reads its reports
        // into a queue of its own (ReportQueue.h), which the main thread
        // empties in turns; a report is dropped there if the device has gone
        // since. The buffer is the largest input report: hidraw cuts a longer
        // one.
        QPointer<QObject> self(this);
        hid_device *dev = e.hid;
        const uint32_t id = e.serviceId;
        auto stopFlag = e.stopReader;
        const size_t size = static_cast<size_t>(e.props.maxInputReportSize > 0 ? e.props.maxInputReportSize : 64);
        e.reports = std::make_shared<ReportQueue>(size, kQueuedReports);
        auto reports = e.reports;
        e.reader = std::thread([self, dev, id, stopFlag, size, reports] {
            std::vector<uint8_t> buf(size);
            const std::function<void()> wake = [self, id, stopFlag, reports] {
                QMetaObject::invokeMethod(self, [self, id, stopFlag, reports] {
                    if (auto *manager = static_cast<HidrawHidManager *>(self.data()))
                        manager->handOn(id, stopFlag, reports);
                }, Qt::QueuedConnection);
            };
            while (!*stopFlag) {
                const int n = hid_read_timeout(dev, buf.data(), buf.size(), 200);
                if (n < 0)
                    break; // unplugged: udev's removal follows
                if (n == 0)
                    continue;
                if (!reports->put(buf.data(), size_t(n), wake))
                    break;
            }
        });
    }

    // Hands a device's queued reports on, kReportsPerTurn in one turn of the
    // event loop; the rest in the next, after what else came meanwhile.
    void handOn(uint32_t id, const std::shared_ptr<std::atomic<bool>> &stopFlag,
                const std::shared_ptr<ReportQueue> &reports)
    {
        for (int n = 0; n < kReportsPerTurn; ++n) {
            if (*stopFlag)
                return;
            if (!reports->take(m_report))
                return;
            auto it = m_devices.find(id);
            if (it == m_devices.end() || it->second->stopReader != stopFlag || !it->second->onInput)
                continue;
            const InputReportCallback cb = it->second->onInput; // the callback may replace itself
            cb(id, m_report.data(), m_report.size());
        }
        QPointer<QObject> self(this);
        QMetaObject::invokeMethod(this, [self, id, stopFlag, reports] {
            if (auto *manager = static_cast<HidrawHidManager *>(self.data()))
                manager->handOn(id, stopFlag, reports);
        }, Qt::QueuedConnection);
    }

    void closeEntry(Entry &e)
    {
        if (e.heldInput && m_grabs)
            m_grabs->release(e.syspath);
        e.heldInput = false;
        *e.stopReader = true;
        if (e.reports)
            e.reports->stop();
        if (e.reader.joinable())
            e.reader.join();
        if (e.hid)
            hid_close(e.hid);
        e.hid = nullptr;
#ifdef QUILLMERE_HAVE_LIBUSB
        if (e.usb)
            libusb_close(e.usb);
        e.usb = nullptr;
        if (e.usbFd >= 0)
            ::close(e.usbFd);
        e.usbFd = -1;
#endif
    }

    bool m_running = false;
    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    ServiceIdPool m_ids;
    // The report being handed on; it keeps its room from one to the next.
    std::vector<uint8_t> m_report = std::vector<uint8_t>(size_t(kMaxReportSize));
    std::map<uint32_t, std::unique_ptr<Entry>> m_devices;
    // Devices of ours that could not be used, by sysfs path: logged once, tried
    // again when they are plugged in again.
    QSet<QByteArray> m_failed;
    // Devices used without their USB node, by sysfs path: said once a plug-in.
    QSet<QByteArray> m_saidNoUsb;
#ifdef QUILLMERE_HAVE_LIBUSB
    libusb_context *m_usb = nullptr;
#endif
    std::unique_ptr<KernelInputGrabs> m_grabs; // made when a device is first held
};

#endif // QUILLMERE_HAVE_HIDAPI && QUILLMERE_HAVE_UDEV

} // namespace

std::unique_ptr<HidManager> createRealHidManager()
{
#if defined(QUILLMERE_HAVE_HIDAPI) && defined(QUILLMERE_HAVE_UDEV)
    return std::make_unique<HidrawHidManager>();
#else
    return std::make_unique<NoHidManager>();
#endif
}

} // namespace quill::platform
