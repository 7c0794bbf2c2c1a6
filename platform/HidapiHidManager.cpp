/*
 * Tracks matching USB HID devices through hidapi, passing their input reports to callbacks and
 * sending output reports to them. A one-second scan compares what hidapi lists with the device
 * table, drops what has gone, adds what is new and announces both. Opening a device, directly or
 * through its first write, starts a reader thread, which queues every report to the manager's
 * thread, where the callback runs. The table has no lock, so the public methods belong on that
 * thread, which also needs a running Qt event loop. A build without hidapi gets a manager that
 * finds nothing.
 */
#include "platform/HidapiHidManager.h"

#include <QDebug>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <map>
#include <thread>

#ifdef QUILLMERE_HAVE_HIDAPI
#include <hidapi.h>
#endif
#ifdef QUILLMERE_HAVE_LIBUSB
#include <libusb.h>
#endif

namespace quill::platform {

// Walks the descriptor's short items, keeping the current global state and adding up bits per
// report id for input and output. For example, 75 08 95 08 81 02 sets size 8 and count 8, then
// declares an input of 64 bits, so maxInput is 8, or 9 when reports are numbered. Local items are
// stepped over, as they do not affect sizes.
void maxReportSizes(const uint8_t *d, size_t length, int &maxInput, int &maxOutput)
{
    struct Globals {
        uint32_t size = 0, count = 0, id = 0;
    };
    Globals g;
    std::vector<Globals> stack;
    std::map<uint32_t, uint32_t> inBits, outBits;
    bool numbered = false;
    size_t i = 0;
    while (i < length) {
        const uint8_t prefix = d[i];
        if (prefix == 0xFE) { // a long item: its own size byte says how far to skip
            // An item cut off by the end stops the walk; the totals gathered so far still count.
            if (i + 1 >= length)
                break;
            // The 3 covers the prefix, the size byte and the tag byte. A skip past the end just
            // ends the loop.
            i += 3 + d[i + 1];
            continue;
        }
        // The two low bits encode the data length, with 3 meaning four bytes.
        const size_t n = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (i + 1 + n > length)
            break;
        // Item data is little-endian: FF 0F gives 0xFF | 0x0F << 8, which is 4095.
        uint32_t value = 0;
        for (size_t k = 0; k < n; ++k)
            value |= uint32_t(d[i + 1 + k]) << (8 * k);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == 1) { // global
            if (tag == 7)
                g.size = value;
            else if (tag == 8) {
                g.id = value;
                // One report id anywhere means that reports carry an id byte in front, so this
                // stays set for the whole descriptor and is not part of the pushed state.
                numbered = true;
            } else if (tag == 9)
                g.count = value;
            else if (tag == 10)
                stack.push_back(g);
            else if (tag == 11 && !stack.empty()) {
                // A pop without an earlier push is ignored and leaves the current state as it was.
                g = stack.back();
                stack.pop_back();
            }
        } else if (type == 0) { // main
            // Both factors come from the device and can fill 32 bits, so the product is taken in
            // 64 and each field is then capped at 2^20 bits before it is added.
            const uint64_t bits = uint64_t(g.size) * g.count;
            if (tag == 8)
                inBits[g.id] += static_cast<uint32_t>(std::min<uint64_t>(bits, 1u << 20));
            else if (tag == 9)
                outBits[g.id] += static_cast<uint32_t>(std::min<uint64_t>(bits, 1u << 20));
        }
        i += 1 + n;
    }
    // Rounds the biggest report up to whole bytes: 12 bits give (12 + 7) / 8 = 2, or 3 with the id
    // byte. A direction without fields gives 0 even when reports are numbered.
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
};

#ifdef QUILLMERE_HAVE_HIDAPI

QString fromWide(const wchar_t *w)
{
    return w ? QString::fromWCharArray(w) : QString();
}

class HidapiHidManager final : public QObject, public HidManager
{
public:
    // Reader threads must be joined before the entries die, since destroying a joinable
    // std::thread ends the program.
    ~HidapiHidManager() override { stop(); }

    bool start() override
    {
        if (m_running)
            return true;
        if (hid_init() != 0) {
            qWarning() << "hidapi cannot start";
            return false;
        }
#ifdef QUILLMERE_HAVE_LIBUSB
        // Not fatal: with m_usb null, openUsb() returns early, reports still flow and string reads
        // answer kHidNotOpen.
        if (libusb_init(&m_usb) != 0) {
            qWarning() << "libusb cannot start; string descriptors cannot be read";
            m_usb = nullptr;
        }
#endif
        m_running = true;
        m_timer = new QTimer(this);
        m_timer->setInterval(1000);
        connect(m_timer, &QTimer::timeout, this, [this] { enumerate(); });
        m_timer->start();
        // The first scan waits for the event loop, so start() returns before any arrival is
        // delivered.
        QTimer::singleShot(0, this, [this] { enumerate(); });
        return true;
    }

    void stop() override
    {
        if (!m_running)
            return;
        // Cleared first, so a first scan still pending from start() finds it false and does
        // nothing.
        m_running = false;
        delete m_timer;
        m_timer = nullptr;
        // Entries hold hidapi and libusb handles, so they are closed before either library is shut
        // down below.
        for (auto &e : m_devices)
            closeEntry(*e.second);
        m_devices.clear();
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

    // Does not depend on open(): the libusb handle is taken when the device is discovered.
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
        // The descriptor type sits in the high byte and the index in the low one, so index 2 asks
        // for 0x0302. The length field has 16 bits, hence the clamp. The call blocks for up to a
        // second.
        const int r = libusb_control_transfer(it->second->usb, 0x80, 6, static_cast<uint16_t>(0x0300 | (index & 0xFF)), 0,
                                              buffer, static_cast<uint16_t>(std::min<size_t>(length, 0xFFFF)), 1000);
        // A stalled request is how a device says it lacks that string, so it is kept apart from
        // real transfer errors.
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
        // Opening twice is harmless and must not start a second reader on the same handle.
        if (e.hid)
            return kHidOk;
        e.hid = hid_open_path(e.path.constData());
        if (!e.hid) {
            qWarning() << "The HID device" << e.path << "cannot be opened";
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
        if (!report || length == 0)
            return kHidBadArgument;
        // The first write opens the device, which also starts its reader.
        if (!it->second->hid && open(id) != kHidOk)
            return kHidNotOpen;
        return hid_write(it->second->hid, report, length) < 0 ? kHidIoError : kHidOk;
    }

    void setInputReportCallback(uint32_t id, InputReportCallback cb) override
    {
        auto it = m_devices.find(id);
        // The reader's queued calls look the callback up on delivery, so it may be set before or
        // after open().
        if (it != m_devices.end())
            it->second->onInput = std::move(cb);
    }

private:
    struct Entry {
        QByteArray path;
        uint32_t serviceId = 0;
        HidDeviceProperties props;
        hid_device *hid = nullptr;
#ifdef QUILLMERE_HAVE_LIBUSB
        libusb_device_handle *usb = nullptr;
#endif
        std::thread reader;
        // Shared with the reader and its queued calls, which can outlive the entry. Its address
        // also tells this entry from a later one under the same id.
        std::shared_ptr<std::atomic<bool>> stopReader = std::make_shared<std::atomic<bool>>(false);
        InputReportCallback onInput;
    };

    void enumerate()
    {
        if (!m_running)
            return;
        // Keyed by path, so a path listed twice counts once. The values point into the hidapi
        // list, which must stay alive until the new entries are filled in.
        std::map<QByteArray, const hid_device_info *> seen;
        hid_device_info *list = hid_enumerate(0, 0);
        for (const hid_device_info *i = list; i; i = i->next) {
            if (matches(i->vendor_id, i->product_id))
                seen[QByteArray(i->path)] = i;
        }
        // Removals first, so a device that came back under a new path is new.
        std::vector<uint32_t> gone;
        for (auto &e : m_devices) {
            if (!seen.count(e.second->path))
                gone.push_back(e.first);
        }
        // The ids were collected first because erasing inside the loop over m_devices would
        // invalidate its iterator. The entry is gone before the removal is announced, so listeners
        // already see the device as detached.
        for (uint32_t id : gone) {
            auto it = m_devices.find(id);
            closeEntry(*it->second);
            m_devices.erase(it);
            m_ids.release(id);
            deliverRemoval(id);
            // A listener may have called stop(), which empties the table.
            if (!m_running)
                break;
        }
        std::vector<uint32_t> arrived;
        for (const auto &s : seen) {
            bool known = false;
            for (const auto &e : m_devices)
                known |= e.second->path == s.first;
            if (known || !m_running)
                continue;
            auto e = std::make_unique<Entry>();
            e->path = s.first;
            e->serviceId = m_ids.take();
            e->props.vendorId = s.second->vendor_id;
            e->props.productId = s.second->product_id;
            e->props.product = fromWide(s.second->product_string);
            e->props.manufacturer = fromWide(s.second->manufacturer_string);
            e->props.serialNumber = fromWide(s.second->serial_number);
            e->props.interfaceNumber = s.second->interface_number;
            openUsb(*e);
            arrived.push_back(e->serviceId);
            m_devices[e->serviceId] = std::move(e);
        }
        hid_free_enumeration(list);
        // Announced only after all new entries are in the table. An earlier listener may have
        // stopped the manager, so each id is checked again.
        for (uint32_t id : arrived) {
            if (m_running && m_devices.count(id))
                deliverArrival(id);
        }
    }

    // hidapi's libusb backend names a device "bus:address:interface" in hex.
    void openUsb(Entry &e)
    {
#ifdef QUILLMERE_HAVE_LIBUSB
        const QList<QByteArray> parts = e.path.split(':');
        if (!m_usb || parts.size() < 3)
            return;
        bool ok1 = false, ok2 = false;
        // Both numbers are hexadecimal: "0003:0011:00" means bus 3, address 17.
        const int bus = parts[0].toInt(&ok1, 16), address = parts[1].toInt(&ok2, 16);
        if (!ok1 || !ok2)
            return;
        libusb_device **devices = nullptr;
        const ssize_t n = libusb_get_device_list(m_usb, &devices);
        for (ssize_t k = 0; k < n; ++k) {
            if (libusb_get_bus_number(devices[k]) == bus && libusb_get_device_address(devices[k]) == address) {
                if (libusb_open(devices[k], &e.usb) != 0)
                    e.usb = nullptr;
                break;
            }
        }
        // Drops the list's references; an opened handle keeps its own on the device.
        libusb_free_device_list(devices, 1);
        if (!e.usb) {
            qWarning() << "No USB access to" << e.path << "; its string descriptors cannot be read";
            return;
        }
        uint8_t report[4096];
        // Asks the interface for its HID report descriptor. If that fails, the report sizes stay
        // unchanged and startReader() falls back to its minimum buffer.
        const int r = libusb_control_transfer(e.usb, 0x81, 6, 0x2200, static_cast<uint16_t>(e.props.interfaceNumber),
                                              report, sizeof report, 1000);
        if (r > 0)
            maxReportSizes(report, static_cast<size_t>(r), e.props.maxInputReportSize, e.props.maxOutputReportSize);
#else
        Q_UNUSED(e);
#endif
    }

    void startReader(Entry &e)
    {
        // hidapi reads block: one thread per open device hands each report to
        // the main thread, where it is dropped if the device has gone since.
        QPointer<QObject> self(this);
        hid_device *dev = e.hid;
        const uint32_t id = e.serviceId;
        auto stopFlag = e.stopReader;
        // At least 64 bytes: a maximum of 10 still gives 64, while 200 gives 200.
        const size_t size = static_cast<size_t>(std::max(64, e.props.maxInputReportSize));
        e.reader = std::thread([this, self, dev, id, stopFlag, size] {
            std::vector<uint8_t> buf(size);
            while (!*stopFlag) {
                // The 200 ms timeout makes the loop look at the stop flag regularly, which bounds
                // the wait in closeEntry().
                const int n = hid_read_timeout(dev, buf.data(), buf.size(), 200);
                if (n < 0)
                    break; // unplugged: the next enumeration delivers the removal
                if (n == 0)
                    continue;
                // A copy of its own, since buf is overwritten by the next read before the queued
                // call may run.
                QByteArray report(reinterpret_cast<const char *>(buf.data()), n);
                QMetaObject::invokeMethod(self, [this, id, stopFlag, report] {
                    if (*stopFlag)
                        return;
                    auto it = m_devices.find(id);
                    // The id may belong to a newer device by now; comparing flags keeps an old
                    // report from reaching it.
                    if (it == m_devices.end() || it->second->stopReader != stopFlag || !it->second->onInput)
                        return;
                    // Copied because the callback may replace itself or remove the entry while it
                    // runs.
                    const InputReportCallback cb = it->second->onInput;
                    cb(id, reinterpret_cast<const uint8_t *>(report.constData()), static_cast<size_t>(report.size()));
                }, Qt::QueuedConnection);
            }
        });
    }

    void closeEntry(Entry &e)
    {
        *e.stopReader = true;
        // The reader uses the hidapi handle until it ends, so the join has to come before
        // hid_close(). The stop flag is never cleared again, so the callers discard the entry
        // afterwards.
        if (e.reader.joinable())
            e.reader.join();
        if (e.hid)
            hid_close(e.hid);
        e.hid = nullptr;
#ifdef QUILLMERE_HAVE_LIBUSB
        if (e.usb)
            libusb_close(e.usb);
        e.usb = nullptr;
#endif
    }

    bool m_running = false;
    QTimer *m_timer = nullptr;
    ServiceIdPool m_ids;
    std::map<uint32_t, std::unique_ptr<Entry>> m_devices;
#ifdef QUILLMERE_HAVE_LIBUSB
    libusb_context *m_usb = nullptr;
#endif
};

#endif // QUILLMERE_HAVE_HIDAPI

} // namespace

// The build flags pick the implementation. The caller owns the result and has to call start()
// before any device can appear.
std::unique_ptr<HidManager> createRealHidManager()
{
#ifdef QUILLMERE_HAVE_HIDAPI
    return std::make_unique<HidapiHidManager>();
#else
    return std::make_unique<NoHidManager>();
#endif
}

} // namespace quill::platform
