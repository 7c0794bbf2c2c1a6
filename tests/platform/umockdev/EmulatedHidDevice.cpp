/*
 * Builds a USB HID device inside a umockdev test bed from a generated text record, and plays the
 * kernel's part behind its hidraw and usbfs nodes. plugIn() draws a number from which paths, node
 * names and addresses follow, attaches the ioctl handlers, and only then adds the record, so a
 * program woken by the add event finds its calls answered. The handlers run on another thread and
 * share recorded reports, finished URBs and asked languages with the test's thread under m_lock.
 * unplug() goes the other way: remove events, then the gate, the handlers and the device. A
 * non-empty USB syspath is what counts as plugged in.
 */
#include "EmulatedHidDevice.h"

#include "EmulatedEventNode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "HandlerGate.h"

#include <chrono>
#include <dlfcn.h>
#include <cstddef>
#include <cstring>
#include <sys/ioctl.h>
#include <linux/hidraw.h>
#include <linux/usbdevice_fs.h>
#include <termios.h>
#include <unistd.h>

namespace quill::test {

namespace {

// Taken from the steady clock, so a change of the wall clock can't distort it. The origin is
// arbitrary: only differences between two values mean something.
qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Two lower-case digits per byte, the form in which the record's "H:" lines carry binary
// attributes: {0x12, 0x01} gives "1201".
QByteArray hex(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())).toHex();
}

// Copies `bytes` into the client's memory behind `data` and finishes the call.
void answer(UMockdevIoctlClient *client, UMockdevIoctlData *arg, size_t length, const void *bytes)
{
    GError *error = nullptr;
    // `arg` holds the pointer the client passed to ioctl(); resolving at offset 0 follows that
    // pointer to the memory it names.
    UMockdevIoctlData *d = umockdev_ioctl_data_resolve(arg, 0, length, &error);
    if (!d) {
        g_clear_error(&error);
        // A pointer that can't be followed ends the call as the kernel ends it, with EFAULT. The
        // call still has to be completed, or the client would wait on.
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    umockdev_ioctl_data_update(d, 0, static_cast<guint8 *>(const_cast<void *>(bytes)), int(length));
    umockdev_ioctl_client_complete(client, 0, 0);
}

// An input device of the kernel's below `parent`, with its event node.
QByteArray inputRecord(const QByteArray &parent, int n, const QByteArray &name)
{
    // With n = 3 this gives input3, its child event3, the node /dev/input/event3 and the device
    // number 13:67, as evdev's minors start at 64. The empty line after each block separates the
    // devices, and the parent stands before its child.
    const QByteArray device = parent + "/input/input" + QByteArray::number(n);
    QByteArray r = "P: " + device + "\nE: SUBSYSTEM=input\nE: NAME=\"" + name + "\"\n";
    r += "A: name=" + name + "\n\n";
    r += "P: " + device + "/event" + QByteArray::number(n) + "\nN: input/event" + QByteArray::number(n) + "\n";
    r += "E: DEVNAME=/dev/input/event" + QByteArray::number(n) + "\nE: SUBSYSTEM=input\n";
    r += "A: dev=13:" + QByteArray::number(64 + n) + "\n\n";
    return r;
}

} // namespace

EmulatedKernel::EmulatedKernel()
{
    // Without the preload library nothing would be redirected. m_testbed then stays null,
    // isWorking() tells so, and plugIn() refuses.
    if (!available())
        return;
    m_testbed = umockdev_testbed_new();
    // Asked only now: umockdev tells by the /sys it sees, and keeps the answer.
    if (!umockdev_in_mock_environment()) {
        g_object_unref(m_testbed);
        m_testbed = nullptr;
    }
}

// Devices keep a reference to this object and use its test bed when they unplug in their
// destructors, so it has to outlive them.
EmulatedKernel::~EmulatedKernel()
{
    if (m_testbed)
        g_object_unref(m_testbed);
}

bool EmulatedKernel::available()
{
    // Loaded already when the dynamic loader honoured LD_PRELOAD.
    void *preload = dlopen("libumockdev-preload.so.0", RTLD_NOW | RTLD_NOLOAD);
    // A successful dlopen() counts as a further use of the library even with RTLD_NOLOAD; the
    // dlclose() gives that use back and leaves the library loaded.
    if (preload)
        dlclose(preload);
    return preload != nullptr;
}

// Needs a working test bed. The string umockdev returns belongs to the caller, hence the copy and
// the g_free().
QByteArray EmulatedKernel::rootDir() const
{
    gchar *dir = umockdev_testbed_get_root_dir(m_testbed);
    const QByteArray result(dir);
    g_free(dir);
    return result;
}

EmulatedHidDevice::EmulatedHidDevice(EmulatedKernel &kernel, const platform::VirtualDeviceIdentity &identity,
                                     std::vector<uint8_t> reportDescriptor)
    : m_kernel(kernel), m_identity(identity), m_reportDescriptor(std::move(reportDescriptor))
{
}

EmulatedHidDevice::~EmulatedHidDevice()
{
    unplug();
}

// The sizes include the report id, which the descriptor doesn't count among the data bytes: an
// inputSize of 64 gives a report count of 63. The count is a single byte, so sizes go up to 256.
std::vector<uint8_t> EmulatedHidDevice::vendorReportDescriptor(int inputSize, int outputSize)
{
    return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,              // vendor page, application collection
            0x85, 0x02, 0x75, 0x08,                                // report id 2, bytes
            0x95, uint8_t(inputSize - 1), 0x81, 0x02,              // input
            0x95, uint8_t(outputSize - 1), 0x91, 0x02, 0xC0};      // output
}

// The device in umockdev's record format: the USB device, its interface, the
// HID device and the hidraw node, as the kernel lays them out in sysfs.
QByteArray EmulatedHidDevice::record(int number) const
{
    const platform::HidDeviceProperties &p = m_identity.properties;
    const QByteArray usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-" + QByteArray::number(number);
    // A negative interface number falls back to interface 0.
    const int interface = std::max(0, p.interfaceNumber);
    const QByteArray intf = usb + "/1-" + QByteArray::number(number) + ":1." + QByteArray::number(interface);
    // Upper case with four digits, as the kernel names HID devices: vendor 0x1a2b and product 0xcd
    // give "1A2B:00CD". The idVendor and idProduct attributes below stay in lower case.
    const QByteArray ids = QByteArray::number(p.vendorId, 16).rightJustified(4, '0').toUpper() + ':'
                           + QByteArray::number(p.productId, 16).rightJustified(4, '0').toUpper();
    const QByteArray hid = intf + "/0003:" + ids + '.' + QByteArray::number(number, 16).rightJustified(4, '0');
    // The USB address is one above the number, as Linux gives address 1 to the root hub: number 3
    // becomes "004".
    const QByteArray address = QByteArray::number(number + 1).rightJustified(3, '0');
    // The first 8 of the device descriptor's 18 bytes; the loop adds 6 (vendor, product, release)
    // and the first row of `config` the last 4.
    std::vector<uint8_t> descriptors = {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40};
    for (int v : {int(p.vendorId), int(p.productId), 0x0100}) { // little-endian
        // Low byte first: 0x1a2b is stored as 2b 1a.
        descriptors.push_back(uint8_t(v));
        descriptors.push_back(uint8_t(v >> 8));
    }
    // The configuration's total length, 0x22 = 34, covers its own 9 bytes, the interface's 9, the
    // HID descriptor's 9 and the endpoint's 7. Adding or removing a descriptor means changing it,
    // as parsers go by this length.
    const std::vector<uint8_t> config = {
        1, 2, 3, 1,                                                                     // string indexes, 1 configuration
        0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0x80, 0x32,                           // configuration
        0x09, 0x04, uint8_t(interface), 0x00, 0x01, 0x03, 0x00, 0x00, 0x00,             // interface: HID
        0x09, 0x21, 0x10, 0x01, 0x00, 0x01, 0x22, uint8_t(m_reportDescriptor.size()),
        uint8_t(m_reportDescriptor.size() >> 8),                                        // HID descriptor
        0x07, 0x05, 0x81, 0x03, 0x40, 0x00, 0x01};                                      // interrupt in
    descriptors.insert(descriptors.end(), config.begin(), config.end());

    // The order of the blocks matters: parents come before children, the USB device is first and
    // the hidraw node last. plugIn() takes the two syspaths from the first and the last "P: "
    // line.
    QByteArray r;
    r += "P: " + usb + "\n";
    // plugIn() finds this line by its text, "E: DEVNAME=/dev/bus", to put the node's contents
    // before it, so the text may occur only once in the record.
    r += "E: DEVNAME=/dev/bus/usb/001/" + address + "\nE: DEVTYPE=usb_device\nE: SUBSYSTEM=usb\n";
    r += "A: idVendor=" + QByteArray::number(p.vendorId, 16).rightJustified(4, '0') + "\n";
    r += "A: idProduct=" + QByteArray::number(p.productId, 16).rightJustified(4, '0') + "\n";
    // usbfs numbers its minors from 0 while addresses start at 1, so on bus 1 the minor is the
    // address less one: address 4 is 189:3.
    r += "A: busnum=1\nA: devnum=" + QByteArray::number(number + 1) + "\nA: dev=189:" + QByteArray::number(number) + "\n";
    r += "A: speed=12\nA: bConfigurationValue=1\nA: bNumConfigurations=1\n";
    r += "A: product=" + p.product.toUtf8() + "\nA: manufacturer=" + p.manufacturer.toUtf8() + "\n";
    r += "A: serial=" + p.serialNumber.toUtf8() + "\n";
    r += "H: descriptors=" + hex(descriptors) + "\n\n";
    r += "P: " + intf + "\nE: DEVTYPE=usb_interface\nE: SUBSYSTEM=usb\n";
    r += "A: bInterfaceNumber=" + QByteArray::number(interface, 16).rightJustified(2, '0') + "\nA: bInterfaceClass=03\n\n";
    // `ids` is "VVVV:PPPP": left(4) is the vendor and mid(5) the product past the colon, each
    // widened to eight digits.
    r += "P: " + hid + "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:0000" + ids.left(4) + ":0000" + ids.mid(5) + "\n";
    r += "E: HID_NAME=" + p.product.toUtf8() + "\nE: HID_UNIQ=" + p.serialNumber.toUtf8() + "\n";
    r += "H: report_descriptor=" + hex(m_reportDescriptor) + "\n\n";
    // The kernel's own input devices, each with its event node: one for the
    // HID interface the programs use, one for the pen's interface beside it
    // (whose hidraw node, never used, is left out).
    r += inputRecord(hid, number, p.product.toUtf8());
    // Takes whichever of 0 and 1 the main interface doesn't use, so the two can't collide: main 0
    // gives pen 1, main 1 or 2 gives pen 0.
    const int penInterface = interface == 0 ? 1 : 0;
    const QByteArray penIntf = usb + "/1-" + QByteArray::number(number) + ":1." + QByteArray::number(penInterface);
    // Adding 0x100 keeps the two HID instances apart: for number 3 the main one ends in ".0003"
    // and the pen's in ".0103".
    const QByteArray penHid = penIntf + "/0003:" + ids + '.' + QByteArray::number(0x100 + number, 16).rightJustified(4, '0');
    r += "P: " + penIntf + "\nE: DEVTYPE=usb_interface\nE: SUBSYSTEM=usb\n";
    r += "A: bInterfaceNumber=" + QByteArray::number(penInterface, 16).rightJustified(2, '0') + "\nA: bInterfaceClass=03\n\n";
    r += "P: " + penHid + "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:0000" + ids.left(4) + ":0000" + ids.mid(5) + "\n\n";
    r += inputRecord(penHid, kPenNodeOffset + number, p.product.toUtf8() + " Pen");
    r += "P: " + hid + "/hidraw/hidraw" + QByteArray::number(number) + "\n";
    r += "N: hidraw" + QByteArray::number(number) + "\n";
    r += "E: DEVNAME=/dev/hidraw" + QByteArray::number(number) + "\nE: SUBSYSTEM=hidraw\n";
    r += "A: dev=240:" + QByteArray::number(number) + "\n";
    return r;
}

bool EmulatedHidDevice::plugIn(bool usbAccess)
{
    // A second plugIn() without an unplug() between them changes nothing and returns false.
    if (isPluggedIn() || !m_kernel.testbed())
        return false;
    // Each plug-in draws a new number, so a device plugged in again comes back under other paths
    // and node names. Callers must ask for them anew.
    const int number = m_kernel.nextNumber();
    QByteArray text = record(number);
    m_hidrawNode = "/dev/hidraw" + QByteArray::number(number);
    m_usbNode = "/dev/bus/usb/001/" + QByteArray::number(number + 1).rightJustified(3, '0');
    if (usbAccess) {
        // usbfs: reading the node gives the device's descriptors, as the
        // sysfs "descriptors" attribute holds them. They are in the node as
        // it is made, before the HID device below it appears: a driver that
        // finds that device at once reads them then.
        const int at = text.indexOf("H: descriptors=") + 15;
        const QByteArray descriptors = text.mid(at, text.indexOf('\n', at) - at).toUpper();
        // Node names in the record are relative to /dev, so mid(5) cuts "/dev/": the line reads
        // "N: bus/usb/001/004=" followed by the contents in hex.
        text.replace("E: DEVNAME=/dev/bus", "N: " + m_usbNode.mid(5) + "=" + descriptors + "\nE: DEVNAME=/dev/bus");
    } else {
        // Even root may not open a read-only sysctl for writing: the node
        // refuses with EACCES, as a device node without the rule does.
        const QString node = QFile::decodeName(m_kernel.rootDir() + m_usbNode);
        // In this case the record has no "N:" line for the USB node, so its directory must be made
        // here before the link can be.
        QDir().mkpath(QFileInfo(node).path());
        QFile::link(QStringLiteral("/proc/sys/kernel/osrelease"), node);
    }
    {
        // The recordings start afresh with each plug-in, and the output times count from here. The
        // languages asked for are kept.
        std::lock_guard<std::mutex> lock(m_lock);
        m_outputs.clear();
        m_outputTimes.clear();
        m_reapable.clear();
        m_pluggedAt = nowMs();
    }
    GError *error = nullptr;
    m_eventNodes.clear();
    // The main interface's node goes first and the pen's second; for number 3 they are event3 and
    // event103.
    for (int n : {number, kPenNodeOffset + number}) {
        m_eventNodes.push_back(std::make_unique<EmulatedEventNode>(
            m_kernel, "/dev/input/event" + QByteArray::number(n), m_identity.properties.product.toStdString(),
            m_identity.properties.vendorId, m_identity.properties.productId));
        m_eventNodes.back()->attach();
    }
    // The gate stands between umockdev's signals and this object; it has to exist before the
    // handlers are connected through it, and unplug() closes it by destroying it.
    m_gate = std::make_unique<HandlerGate<EmulatedHidDevice>>(this);
    m_hidrawHandler = umockdev_ioctl_base_new();
    m_gate->connect<&EmulatedHidDevice::onHidrawIoctl>(m_hidrawHandler, "handle-ioctl");
    m_gate->connect<&EmulatedHidDevice::onHidrawWrite>(m_hidrawHandler, "handle-write");
    umockdev_testbed_attach_ioctl(m_kernel.testbed(), m_hidrawNode.constData(), m_hidrawHandler, &error);
    // GLib wants a null error pointer going into each call; clearing sets it back to null, so one
    // variable serves them all.
    g_clear_error(&error);
    // Without access no program gets the USB node open, so it needs no handler. m_usbHandler stays
    // null, which unplug() checks.
    if (usbAccess) {
        m_usbHandler = umockdev_ioctl_base_new();
        m_gate->connect<&EmulatedHidDevice::onUsbIoctl>(m_usbHandler, "handle-ioctl");
        umockdev_testbed_attach_ioctl(m_kernel.testbed(), m_usbNode.constData(), m_usbHandler, &error);
        g_clear_error(&error);
    }
    if (!umockdev_testbed_add_from_string(m_kernel.testbed(), text.constData(), &error)) {
        // ADD_FAILURE marks the running test as failed but doesn't leave the function, so the
        // caller still gets false.
        ADD_FAILURE() << error->message << "\n" << text.constData();
        g_clear_error(&error);
        return false;
    }
    // The first and the last device of the record.
    const auto syspath = [&text](int from) { return "/sys" + text.mid(from + 3, text.indexOf('\n', from) - from - 3); };
    // From here on isPluggedIn() is true, which is why it is set only after the record was
    // accepted.
    m_usbSyspath = syspath(0);
    m_hidrawSyspath = syspath(text.lastIndexOf("P: "));
    m_eventSyspaths.clear();
    for (int at = text.indexOf("/event"); at >= 0; at = text.indexOf("/event", at + 1))
        m_eventSyspaths.push_back(syspath(text.lastIndexOf("P: ", at)));
    m_number = number;
    // The far end of the terminal that stands in for the hidraw node: what sendInputReport()
    // writes here, a reader of the node receives.
    m_master = umockdev_testbed_get_dev_fd(m_kernel.testbed(), m_hidrawNode.constData());
    if (m_master >= 0) {
        // Reports go through unchanged, one read each.
        termios t;
        tcgetattr(m_master, &t);
        // A terminal would otherwise act on some bytes, such as 0x03 as an interrupt or 0x0D
        // turned into 0x0A, and hold input back until a line ends. Binary reports need all that
        // off.
        cfmakeraw(&t);
        tcsetattr(m_master, TCSANOW, &t);
    }
    return true;
}

// The device keeps ownership: the returned pointer is good until unplug(). It is null when the
// device isn't plugged in or the node can't be added.
EmulatedEventNode *EmulatedHidDevice::addEventNode()
{
    if (!isPluggedIn() || m_eventSyspaths.size() < 2)
        return nullptr;
    // Beside the pen interface's node, below the same HID device.
    const QByteArray pen = m_eventSyspaths[1];
    const QByteArray penHid = pen.left(pen.indexOf("/input/")).mid(4); // without "/sys"
    const int n = kPenNodeOffset + m_number + 100 * int(m_eventSyspaths.size() - 1);
    auto node = std::make_unique<EmulatedEventNode>(m_kernel, "/dev/input/event" + QByteArray::number(n),
                                                    m_identity.properties.product.toStdString() + " Keys",
                                                    m_identity.properties.vendorId, m_identity.properties.productId);
    // Before the record is added, so that whoever opens the node on its add event is answered at
    // once.
    if (!node->attach())
        return nullptr;
    const QByteArray text = inputRecord(penHid, n, m_identity.properties.product.toUtf8() + " Keys");
    GError *error = nullptr;
    if (!umockdev_testbed_add_from_string(m_kernel.testbed(), text.constData(), &error)) {
        ADD_FAILURE() << error->message << "\n" << text.constData();
        g_clear_error(&error);
        // The node is still held only by the local pointer, so returning destroys it and both
        // lists stay as they were.
        return nullptr;
    }
    m_eventSyspaths.push_back("/sys" + penHid + "/input/input" + QByteArray::number(n) + "/event" + QByteArray::number(n));
    // Moving the pointer leaves the node itself where it is, so the handlers attached to it stay
    // valid.
    m_eventNodes.push_back(std::move(node));
    return m_eventNodes.back().get();
}

// Does nothing when the device isn't plugged in, so the destructor may call it after an explicit
// unplug().
void EmulatedHidDevice::unplug()
{
    if (!isPluggedIn())
        return;
    // The kernel withdraws the children first.
    QByteArray path = m_hidrawSyspath;
    // Climbs from the hidraw node through the HID device and the interface to the USB device, and
    // stops once the path is shorter than the USB device's own.
    while (path.size() >= m_usbSyspath.size()) {
        // Not every directory on the way is a device: the "hidraw" one between the HID device and
        // hidraw3 has no uevent file and is passed over.
        if (QFileInfo::exists(QFile::decodeName(path + "/uevent")))
            umockdev_testbed_uevent(m_kernel.testbed(), path.constData(), "remove");
        path.truncate(path.lastIndexOf('/'));
    }
    // A call still on its way answers as a gone device from now on.
    m_gate.reset();
    GError *error = nullptr;
    umockdev_testbed_detach_ioctl(m_kernel.testbed(), m_hidrawNode.constData(), &error);
    g_clear_error(&error);
    if (m_usbHandler)
        umockdev_testbed_detach_ioctl(m_kernel.testbed(), m_usbNode.constData(), &error);
    g_clear_error(&error);
    // Naming the top device is enough: those below it in sysfs go with it. It follows the events,
    // whose loop looks for the uevent files this removes.
    umockdev_testbed_remove_device(m_kernel.testbed(), m_usbSyspath.constData());
    m_eventNodes.clear();
    // Without USB access the node is a link plugIn() made itself, unknown to umockdev, so it is
    // removed by hand. If the file is already gone, this does nothing.
    QFile::remove(QFile::decodeName(m_kernel.rootDir() + m_usbNode));
    // Gives up the references from umockdev_ioctl_base_new(). Setting the pointers to null matters
    // for the next plugIn(): without USB access it leaves m_usbHandler as it finds it.
    for (UMockdevIoctlBase **h : {&m_hidrawHandler, &m_usbHandler}) {
        if (*h)
            g_object_unref(*h);
        *h = nullptr;
    }
    m_master = -1;
    m_usbSyspath.clear();
    m_hidrawSyspath.clear();
    m_eventSyspaths.clear();
}

// False when no device is plugged in, and also when only a part of the report was written.
bool EmulatedHidDevice::sendInputReport(const QByteArray &report)
{
    return m_master >= 0 && ::write(m_master, report.constData(), size_t(report.size())) == report.size();
}

// Returns a copy taken under the lock, so the caller can go through it while further reports
// arrive.
QList<QByteArray> EmulatedHidDevice::outputReports() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_outputs;
}

QMap<int, int> EmulatedHidDevice::stringLanguages() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stringLanguages;
}

// Entry i belongs to entry i of outputReports(). The two calls lock separately, so a report
// arriving between them makes the later list longer.
QList<qint64> EmulatedHidDevice::outputTimes() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_outputTimes;
}

// Returns TRUE for unknown requests too: they are completed here with ENOTTY and not left to
// another handler. The descriptor and the identity are read without the lock, as they don't change
// after construction.
int EmulatedHidDevice::onHidrawIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedHidDevice *self)
{
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    const std::vector<uint8_t> &rd = self->m_reportDescriptor;
    switch (umockdev_ioctl_client_get_request(client)) {
    case HIDIOCGRDESCSIZE: {
        const int size = int(rd.size());
        answer(client, arg, sizeof size, &size);
        break;
    }
    case HIDIOCGRDESC: {
        // Copies the whole structure, unused tail zeroed, whatever size the client put in it. The
        // descriptor has to fit the `value` array, which holds 4096 bytes.
        hidraw_report_descriptor d{};
        d.size = uint32_t(rd.size());
        std::memcpy(d.value, rd.data(), rd.size());
        answer(client, arg, sizeof d, &d);
        break;
    }
    case HIDIOCGRAWINFO: {
        hidraw_devinfo info{};
        // 3 is the USB bus type, the same as the "0003" in the record's HID names.
        info.bustype = 3;
        // hidraw's fields are signed 16-bit numbers, so an id such as 0xA001 arrives as -24575 and
        // the reader casts it back to unsigned.
        info.vendor = int16_t(self->m_identity.properties.vendorId);
        info.product = int16_t(self->m_identity.properties.productId);
        answer(client, arg, sizeof info, &info);
        break;
    }
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
    }
    return TRUE;
}

int EmulatedHidDevice::onHidrawWrite(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedHidDevice *self)
{
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    {
        // Recorded before the call is completed, so once a program's write() has returned, the
        // test sees its report. Both lists grow under one lock and so stay in step.
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->m_outputs << QByteArray(reinterpret_cast<const char *>(arg->data), arg->data_len);
        self->m_outputTimes << nowMs() - self->m_pluggedAt;
    }
    // The result is the full length: a write is taken whole, never in part.
    umockdev_ioctl_client_complete(client, arg->data_len, 0);
    return TRUE;
}

// usbfs as libusb drives it: control transfers are submitted as URBs and
// reaped; each finishes at once.
int EmulatedHidDevice::onUsbIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedHidDevice *self)
{
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    GError *error = nullptr;
    switch (umockdev_ioctl_client_get_request(client)) {
    case USBDEVFS_SUBMITURB: {
        // Two pointers are followed in turn: the ioctl's argument leads to the URB, and the URB's
        // own field to its buffer. A control transfer's buffer starts with the 8-byte setup
        // packet, so a shorter one is refused with EINVAL.
        UMockdevIoctlData *urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
        auto *urb = urbData ? reinterpret_cast<usbdevfs_urb *>(urbData->data) : nullptr;
        UMockdevIoctlData *buffer = urb && urb->type == USBDEVFS_URB_TYPE_CONTROL && urb->buffer_length >= 8
                                        ? umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                                      size_t(urb->buffer_length), &error)
                                        : nullptr;
        if (!buffer) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EINVAL);
            break;
        }
        const uint8_t *setup = buffer->data;
        // The setup packet's 16-bit fields are little-endian. 80 06 02 03 09 04 FF 00 asks for
        // descriptor type 3 (string), index 2, in language 0x0409, at most 255 bytes.
        const int index = setup[2], type = setup[3], language = setup[4] | setup[5] << 8,
                  wanted = setup[6] | setup[7] << 8;
        std::vector<uint8_t> reply;
        // Only a standard GET_DESCRIPTOR for a string gets a reply. For anything else `reply`
        // stays empty, which ends below as a stall.
        if (setup[0] == 0x80 && setup[1] == 6 && type == 3) {
            if (index == 0) {
                // String descriptor 0 is the list of languages: a length byte, the type 3, then
                // two bytes each. With 0x0409 alone it is 04 03 09 04.
                reply = {uint8_t(2 + 2 * self->m_languages.size()), 3};
                for (uint16_t l : self->m_languages)
                    reply.insert(reply.end(), {uint8_t(l), uint8_t(l >> 8)});
            } else if (self->m_identity.strings.count(index)) {
                // Sent as it stands, so the identity's strings must be whole descriptors, with
                // their length and type bytes in front.
                reply = self->m_identity.strings.at(index);
            }
            std::lock_guard<std::mutex> lock(self->m_lock);
            // Noted for indexes without a string too, so a test can see that they were asked for.
            self->m_stringLanguages[index] = language;
        }
        // Bounded by the reply, by what was asked for and by the room after the setup packet. With
        // a reply of 30 bytes, a request for 255 and a buffer of 263, n is 30; a request for 2
        // gets just the first two.
        const int n = std::min({int(reply.size()), wanted, urb->buffer_length - 8});
        if (n > 0)
            umockdev_ioctl_data_update(buffer, 8, reply.data(), n);
        urb->status = reply.empty() ? -EPIPE : 0; // no such string: the device stalls
        // usbfs counts the data alone here, without the 8 setup bytes in front of it.
        urb->actual_length = reply.empty() ? 0 : n;
        {
            std::lock_guard<std::mutex> lock(self->m_lock);
            // The URB's address in the client's own memory: reaping hands it back, and the client
            // knows its transfer by it. It is queued before the submit completes, so a reap right
            // after it finds the URB.
            self->m_reapable.push_back(urbData->client_addr);
        }
        umockdev_ioctl_client_complete(client, 0, 0);
        break;
    }
    case USBDEVFS_CONNECTINFO: {
        usbdevfs_connectinfo info{};
        // The address is the last part of the node's path, read as a decimal number: "004" gives
        // 4, matching the record's devnum.
        info.devnum = unsigned(self->m_usbNode.mid(self->m_usbNode.lastIndexOf('/') + 1).toInt());
        answer(client, arg, sizeof info, &info);
        break;
    }
    case USBDEVFS_CONTROL: {
        // The active configuration: the only one.
        UMockdevIoctlData *c = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_ctrltransfer), &error);
        auto *ctrl = c ? reinterpret_cast<usbdevfs_ctrltransfer *>(c->data) : nullptr;
        // Request 8 is GET_CONFIGURATION, the one synchronous transfer answered here; others end
        // with EPIPE, as a stalled request does.
        UMockdevIoctlData *data = ctrl && ctrl->bRequest == 8 && ctrl->wLength >= 1
                                      ? umockdev_ioctl_data_resolve(c, offsetof(usbdevfs_ctrltransfer, data), 1, &error)
                                      : nullptr;
        if (!data) {
            g_clear_error(&error);
            umockdev_ioctl_client_complete(client, -1, EPIPE);
            break;
        }
        // The same value as bConfigurationValue in the record and in the configuration descriptor.
        // The call's result, 1, is the number of bytes transferred.
        uint8_t configuration = 1;
        umockdev_ioctl_data_update(data, 0, &configuration, 1);
        umockdev_ioctl_client_complete(client, 1, 0);
        break;
    }
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        // Zero means that nothing is waiting. Finished URBs leave in the order they were
        // submitted; with none left, both requests answer EAGAIN at once.
        unsigned long address = 0;
        {
            std::lock_guard<std::mutex> lock(self->m_lock);
            if (!self->m_reapable.empty()) {
                address = self->m_reapable.front();
                self->m_reapable.erase(self->m_reapable.begin());
            }
        }
        if (!address)
            umockdev_ioctl_client_complete(client, -1, EAGAIN);
        else
            answer(client, arg, sizeof address, &address);
        break;
    }
    default:
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
    }
    return TRUE;
}

} // namespace quill::test
