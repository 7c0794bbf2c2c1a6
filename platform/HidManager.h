#pragma once
// USB HID devices, as the programs see them: matching by vendor and product
// id, arrival and removal, properties, raw string descriptors, output reports
// and input reports. Every callback runs on the main thread, and no callback
// runs for a device once its removal has been delivered.
//
// Three implementations: hidraw through hidapi and libusb for real devices,
// virtual devices played over Unix sockets in QUILLMERE_VIRTUAL_HID_DIR, and an
// in-process double for unit tests (TestHidManager).

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quill::platform {

// Service ids name an attached device; unique while it is attached.
constexpr uint32_t kFirstServiceId = 1000;
constexpr uint32_t kLastServiceId = 1000000;

inline bool isValidServiceId(uint32_t id) { return id >= kFirstServiceId && id <= kLastServiceId; }

// No HID report is larger (hidraw's own limit is well below it): a size
// above it, announced by a device, is cut to it.
constexpr int kMaxReportSize = 65536;

// How many input reports of one device are handed on in one turn of the
// main thread's event loop before other work gets its turn: a device that
// floods delays a command, a timer or another device by no more than these.
constexpr int kReportsPerTurn = 32;

struct HidMatch {
    uint16_t vendorId = 0;
    uint16_t productId = 0; // 0: any product of the vendor
};

struct HidDeviceProperties {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString product;
    QString manufacturer;
    QString serialNumber;
    int maxInputReportSize = 0;
    int maxOutputReportSize = 0;
    int interfaceNumber = -1;
    // The pen's X and Y range as the report descriptor gives it; 0 when it
    // gives none. Only real devices have it: it stands in for the tablet's
    // size when the device cannot be asked for that.
    int64_t penMaxX = 0;
    int64_t penMaxY = 0;
};

// Results of the device operations: 0 is success; the rest say why not.
enum HidResult : int {
    kHidOk = 0,
    kHidNoDevice = -1,    // not attached (or already removed)
    kHidNotOpen = -2,     // the device could not be opened
    kHidIoError = -3,     // the device refused or the transfer failed
    kHidBadArgument = -4, // empty or oversized report
    kHidNoDescriptor = -5 // the device has no such descriptor (a stall)
};

class HidManager
{
public:
    using DeviceCallback = std::function<void(uint32_t serviceId)>;
    using InputReportCallback = std::function<void(uint32_t serviceId, const uint8_t *report, size_t length)>;

    virtual ~HidManager() = default;

    // Which devices are reported; an empty list matches every device.
    void setMatching(std::vector<HidMatch> matching) { m_matching = std::move(matching); }
    void setArrivalCallback(DeviceCallback cb) { m_arrived = std::move(cb); }
    void setRemovalCallback(DeviceCallback cb) { m_removed = std::move(cb); }

    // Starts watching. The devices already attached arrive afterwards, on the
    // main thread, like later ones. False when no device can ever be seen.
    virtual bool start() = 0;
    // Stops watching; no callback runs afterwards.
    virtual void stop() = 0;

    virtual bool isAttached(uint32_t serviceId) const = 0;
    // False when the device is not attached.
    virtual bool properties(uint32_t serviceId, HidDeviceProperties &out) const = 0;

    // Whether raw USB requests (the string descriptors) can reach the device.
    virtual bool canReadDescriptors(uint32_t serviceId) const = 0;
    // Reads string descriptor `index` as the device sends it, length byte
    // first, at most `length` bytes into `buffer`. Returns the number of bytes
    // received, or a negative HidResult.
    virtual int readStringDescriptor(uint32_t serviceId, int index, uint8_t *buffer, size_t length) = 0;

    virtual int open(uint32_t serviceId) = 0;
    // Writes one output report; report[0] is the report id.
    virtual int writeOutputReport(uint32_t serviceId, const uint8_t *report, size_t length) = 0;
    // Input reports of the device go to `cb` (report id first); an empty
    // callback stops them.
    virtual void setInputReportCallback(uint32_t serviceId, InputReportCallback cb) = 0;

    // While `hold` is true, the kernel's own input nodes of the device (the
    // ones its HID drivers give the desktop) are held away from every other
    // reader, so that the desktop sees the device only as the caller posts it;
    // false lets go. The kernel lets go as well when the holder ends, however
    // it ends. A device without such nodes (a virtual one) has nothing to
    // hold: true. False when the device is not attached, or, with a log line,
    // when a node cannot be held.
    virtual bool holdKernelInput(uint32_t serviceId, bool hold) = 0;

    // One property by its I/O Kit key ("VendorID", "ProductID", "Product",
    // "MaxInputReportSize", "MaxOutputReportSize", "Manufacturer",
    // "SerialNumber", "InterfaceNumber"); false when missing.
    bool uint32Property(uint32_t serviceId, const char *key, uint32_t &value) const;

    // True once every device attached when start() ran has arrived (or was
    // found not to be a device). Safe to ask from any thread.
    bool firstScanDone() const { return m_firstScanDone.load(); }

protected:
    void markFirstScanDone() { m_firstScanDone.store(true); }
    bool matches(uint16_t vendorId, uint16_t productId) const;
    void deliverArrival(uint32_t serviceId) const
    {
        if (m_arrived)
            m_arrived(serviceId);
    }
    void deliverRemoval(uint32_t serviceId) const
    {
        if (m_removed)
            m_removed(serviceId);
    }

private:
    std::vector<HidMatch> m_matching;
    DeviceCallback m_arrived;
    DeviceCallback m_removed;
    std::atomic<bool> m_firstScanDone{false};
};

// Hands out service ids in 1000..1000000, never one that is still in use.
class ServiceIdPool
{
public:
    uint32_t take();
    void release(uint32_t id);

private:
    std::vector<uint32_t> m_used;
    uint32_t m_next = 4096;
};

// The manager the program uses: virtual devices when QUILLMERE_VIRTUAL_HID_DIR
// is set, otherwise the real ones.
std::unique_ptr<HidManager> createHidManager();

// "0A 1b" or "0a1b" -> bytes; false on anything else.
bool parseHexBytes(const QString &text, std::vector<uint8_t> &out);
QString toHex(const uint8_t *bytes, size_t length, char separator = ' ');

} // namespace quill::platform
