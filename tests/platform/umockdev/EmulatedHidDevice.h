#pragma once
// A USB device of the family as the kernel shows it, inside a umockdev test
// bed: the USB device with its HID interface, the HID device with its report
// descriptor, its kernel input node and the hidraw node, and a second HID
// interface for the pen with a kernel input node of its own, announced and
// withdrawn by udev events. The hidraw node plays input reports and records
// the output reports written to it; the USB node answers string-descriptor
// requests from the device's identity; the kernel input nodes answer as evdev
// does (EmulatedEventNode).

#include "platform/VirtualHidFrames.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace quill::test {

class EmulatedEventNode;
template <typename Owner>
class HandlerGate;

// The test bed every emulated device of a test lives in; it redirects /sys,
// /dev and udev of this process and of the programs it starts.
class EmulatedKernel
{
public:
    EmulatedKernel();
    ~EmulatedKernel();
    EmulatedKernel(const EmulatedKernel &) = delete;
    EmulatedKernel &operator=(const EmulatedKernel &) = delete;

    // False when the process does not run with umockdev's preload library
    // (started without umockdev-wrapper, or LD_PRELOAD is not honoured).
    static bool available();
    // Whether the test bed is up and redirects this process.
    bool isWorking() const { return m_testbed != nullptr; }

    UMockdevTestbed *testbed() const { return m_testbed; }
    QByteArray rootDir() const;
    // A fresh USB address and hidraw number for each device plugged in.
    int nextNumber() { return ++m_number; }

private:
    UMockdevTestbed *m_testbed = nullptr;
    int m_number = 0;
};

class EmulatedHidDevice
{
public:
    // `reportDescriptor` gives the report sizes; `interfaceNumber` the USB
    // interface; the identity's strings answer the string requests.
    EmulatedHidDevice(EmulatedKernel &kernel, const platform::VirtualDeviceIdentity &identity,
                      std::vector<uint8_t> reportDescriptor);
    ~EmulatedHidDevice();

    // Adds the device and sends its udev "add" events. Without `usbAccess`
    // the USB node refuses to be opened (permission denied).
    bool plugIn(bool usbAccess = true);
    // Sends the udev "remove" events and takes the device away.
    void unplug();
    // A further kernel input node on the pen's interface, announced now, as
    // the kernel adds one when a HID driver binds late.
    EmulatedEventNode *addEventNode();
    bool isPluggedIn() const { return !m_usbSyspath.isEmpty(); }

    // Plays one input report on the hidraw node.
    bool sendInputReport(const QByteArray &report);
    // The output reports written to the hidraw node so far, in order, with
    // the milliseconds since the device was plugged in.
    QList<QByteArray> outputReports() const;
    QList<qint64> outputTimes() const;

    QByteArray hidrawNode() const { return m_hidrawNode; }
    // The languages string descriptor 0 lists (English (US) unless set), and
    // the language each string descriptor was last asked in, by index.
    void setLanguages(const std::vector<uint16_t> &languages) { m_languages = languages; }
    QMap<int, int> stringLanguages() const;
    // The sysfs paths of the USB device, the hidraw node and the kernel's
    // input event nodes of the device: the one of the hidraw node's HID
    // interface first, then the pen interface's.
    QByteArray usbSyspath() const { return m_usbSyspath; }
    QByteArray hidrawSyspath() const { return m_hidrawSyspath; }
    std::vector<QByteArray> eventSyspaths() const { return m_eventSyspaths; }
    // The kernel's event nodes themselves, in the same order.
    const std::vector<std::unique_ptr<EmulatedEventNode>> &eventNodes() const { return m_eventNodes; }

    // A report descriptor with one report id 2 of `inputSize` input and
    // `outputSize` output bytes, the id included.
    static std::vector<uint8_t> vendorReportDescriptor(int inputSize, int outputSize);

private:
    static int onHidrawIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedHidDevice *self);
    static int onHidrawWrite(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedHidDevice *self);
    static int onUsbIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedHidDevice *self);
    QByteArray record(int number) const;

    EmulatedKernel &m_kernel;
    platform::VirtualDeviceIdentity m_identity;
    std::vector<uint8_t> m_reportDescriptor;
    QByteArray m_usbSyspath, m_hidrawSyspath, m_hidrawNode, m_usbNode;
    std::vector<QByteArray> m_eventSyspaths;
    std::vector<std::unique_ptr<EmulatedEventNode>> m_eventNodes;
    // The pen interface's event node is numbered this far above the device's.
    static constexpr int kPenNodeOffset = 100;
    int m_number = 0;
    UMockdevIoctlBase *m_hidrawHandler = nullptr;
    UMockdevIoctlBase *m_usbHandler = nullptr;
    std::unique_ptr<HandlerGate<EmulatedHidDevice>> m_gate;
    int m_master = -1;
    qint64 m_pluggedAt = 0;

    // The handlers run on umockdev's own thread.
    mutable std::mutex m_lock;
    QList<QByteArray> m_outputs;
    QList<qint64> m_outputTimes;
    std::vector<unsigned long> m_reapable; // the client addresses of finished URBs
    std::vector<uint16_t> m_languages{0x0409};
    QMap<int, int> m_stringLanguages;
};

} // namespace quill::test
