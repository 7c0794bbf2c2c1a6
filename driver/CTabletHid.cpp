// The HID side of the device manager: opening the HID manager, arrival,
// reading a device's identity from its string descriptors, the channel
// switch, removal and the re-open after the session became active again.

#include "driver/CTablet.h"

#include "common/Bytes.h"
#include "common/DeviceKey.h"
#include "common/DeviceTable.h"
#include "platform/HidManager.h"
#include "platform/LogCategories.h"
#include "platform/MainThread.h"

#include <QDebug>
#include <QThread>

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace quill::driver {

namespace {

// A manager set from outside takes precedence and is only borrowed; the driver's own is created in
// OpenHidDevice when none was set. Until then HidManager() returns null, hence the null checks
// further down.
platform::HidManager *g_testManager = nullptr;
std::unique_ptr<platform::HidManager> g_ownManager;
CTablet::Scheduler g_scheduler;

// The channel switch waits for the device to settle after it was opened.
constexpr int kChannelSwitchDelayMs = 800;

} // namespace

void CTablet::SetHidManager(platform::HidManager *manager)
{
    g_testManager = manager;
}

platform::HidManager *CTablet::HidManager()
{
    return g_testManager ? g_testManager : g_ownManager.get();
}

void CTablet::SetScheduler(Scheduler scheduler)
{
    g_scheduler = std::move(scheduler);
}

void CTablet::Schedule(int delayMs, std::function<void()> work)
{
    // Without a scheduler the work goes to the main thread; calling SetScheduler with an empty
    // function returns to that.
    if (g_scheduler)
        g_scheduler(delayMs, std::move(work));
    else
        platform::runOnMainThread(delayMs, std::move(work));
}

bool CTablet::OpenHidDevice()
{
    m_curDeviceArray.reserve(kMaxDevices);
    if (!CEventPort::ConnectPort()) {
        qWarning("No event port: the driver serves no device");
        return false;
    }
    if (!g_testManager && !g_ownManager)
        g_ownManager = platform::createHidManager();
    platform::HidManager *manager = HidManager();

    std::vector<platform::HidMatch> matching;
    size_t count = 0;
    const DeviceModel *models = deviceModels(&count);
    for (size_t i = 0; i < count; ++i)
        matching.push_back({kVendorId, models[i].productId});
    // Matching and both callbacks are set before start(), so that a device reported as soon as the
    // manager runs already finds its handler.
    manager->setMatching(std::move(matching));
    manager->setArrivalCallback(&CTablet::Handle_DeviceMatchingCallback);
    manager->setRemovalCallback(&CTablet::RemoveDeviceMacthingCallback);
    if (!manager->start()) {
        qWarning("The HID manager cannot start: the driver serves no device");
        return false;
    }
    CEventPort::initKeyNotification();
    return true;
}

uint32_t CTablet::IOHIDDevGetUInt32Property(unsigned service, const char *key)
{
    platform::HidManager *manager = HidManager();
    uint32_t value = 0;
    if (!manager || !manager->uint32Property(service, key, value)) {
        qWarning("get %s failed.", key);
        return 0;
    }
    return value;
}

void CTablet::Handle_DeviceMatchingCallback(unsigned service)
{
    platform::HidManager *manager = HidManager();
    if (!manager)
        return;
    const uint32_t vendor = IOHIDDevGetUInt32Property(service, "VendorID");
    const uint32_t maxOut = IOHIDDevGetUInt32Property(service, "MaxOutputReportSize");
    const uint32_t maxIn = IOHIDDevGetUInt32Property(service, "MaxInputReportSize");
    if (vendor != kVendorId || maxOut < kMinReportSize || maxIn < kMinReportSize)
        return;
    // A device the list already holds under this service id is the same
    // device; listing it twice would double every report and notification.
    for (const auto &listed : m_curDeviceArray) {
        if (listed->m_ServiceID == service) {
            qWarning("Device %u is listed already; its second arrival is ignored", service);
            return;
        }
    }

    // Until AddDevice takes it over, the device belongs to this function, and an early return
    // destroys it. IsVendorTablet has to run before OnDeviceArrived, which decides by
    // m_UsbInterface whether to read the string descriptors.
    auto device = std::make_unique<CTablet>(service);
    device->IsVendorTablet();
    if (!device->GetProperties())
        return;
    qCDebug(lcDriver, "HID device %s (VID 0x%04x, PID 0x%04x): reading its information",
          device->m_Product.c_str(), device->m_VendorID, device->m_ProductID);
    if (device->m_MaxOutputReportSize < kMinReportSize)
        return;

    qCDebug(lcDriver, "reading the device's hardware information");
    const int opened = manager->open(service);
    // A failed open does not end the arrival: the device is still identified and offered to the
    // list, only the kernel's input is not taken from the desktop.
    if (opened != platform::kHidOk)
        qWarning("Device %u cannot be opened (%d)", service, opened);
    // Must come before AddDevice, which announces the device: the path, size and name have to be
    // filled in by then.
    device->OnDeviceArrived();

    // Taken before the move, since device is null afterwards. When AddDevice refuses the device,
    // the function returns without touching raw, which may then point to a destroyed object.
    CTablet *raw = device.get();
    if (!AddDevice(std::move(device))) // posts the arrival
        return;
    // Served from now on: the desktop gets the device's pen and keys from the
    // driver alone, not from the kernel's own input nodes as well. A device
    // the driver cannot read stays the desktop's.
    if (opened == platform::kHidOk) {
        raw->m_HoldsKernelInput = true;
        manager->holdKernelInput(service, true);
    }
    raw->SwitchDeviceChannel();
    raw->m_EventPort->initScreenNotification();
    if (!isRemoteClass(raw->classCode()))
        raw->m_EventPort->OpenVirtualPen();
}

bool CTablet::IsVendorTablet()
{
    platform::HidManager *manager = HidManager();
    m_UsbInterface = manager && manager->canReadDescriptors(m_ServiceID);
    if (!m_UsbInterface)
        qCDebug(lcDriver, "Unable to create a usb plug-in (%08x)", static_cast<unsigned>(platform::kHidNotOpen));
    return m_UsbInterface;
}

bool CTablet::GetProperties()
{
    platform::HidManager *manager = HidManager();
    platform::HidDeviceProperties p;
    if (!manager || !manager->properties(m_ServiceID, p))
        return false;
    m_VendorID = p.vendorId;
    m_ProductID = p.productId;
    m_Product = p.product.toStdString();
    m_MaxInputReportSize = p.maxInputReportSize;
    m_MaxOutputReportSize = p.maxOutputReportSize;
    m_PenMaxX = p.penMaxX;
    m_PenMaxY = p.penMaxY;
    return true;
}

void CTablet::OnDeviceArrived()
{
    m_MaxPressure = kDefaultMaxPressure;
    m_Resolution = kDefaultResolution;
    // The service id at the end of the path tells two tablets of the same model apart: product
    // 0x006D on interface 1 with service 42 ends in pid_006D&mi_01_42.
    tagDeviceAttributes &a = m_DeviceAttributes;
    // The path names the device in the notifications; it needs nothing the
    // descriptors give, so a device without USB access has one as well.
    std::snprintf(a.DevicePath, sizeof a.DevicePath, "vid_%04X&pid_%04X&mi_%02d_%u", m_VendorID, m_ProductID,
                  interfaceNumberOf(m_ProductID), m_ServiceID);
    if (!m_UsbInterface) {
        // Without string descriptors the pen's range is the only source of a size; if that is
        // missing too, the size and the rectangles stay as they were.
        if (TakeSizeFromReportDescriptor())
            ApplyTabletSize();
        return;
    }
    m_HidDevice = m_ServiceID;

    const DeviceModel *model = findDeviceModel(m_ProductID);
    const bool parameters = hid_get_indexed_string(kDescriptorTabletParameters, 64);
    if (parameters) {
        std::snprintf(a.Pid, sizeof a.Pid, "PID_%04X", m_ProductID);
        a.vend_vid = static_cast<int16_t>(m_VendorID);
        a.vend_pid = static_cast<int16_t>(m_ProductID);
        a.MaxPressure = static_cast<uint32_t>(m_MaxPressure);
        a.LDPI = static_cast<int16_t>(m_Resolution);
        qCDebug(lcDriver, "pen area %" PRId64 " x %" PRId64, m_MaxX, m_MaxY);
        // appliesTo is asked with the size just read, so the correction acts only on a device
        // whose parameters arrived and match. It replaces the tablet's size, but pressure and
        // resolution only in the attributes; m_MaxPressure and m_Resolution keep the descriptor's
        // values.
        if (model && model->sizeCorrection.appliesTo(m_MaxX, m_MaxY)) {
            m_MaxX = model->sizeCorrection.width;
            m_MaxY = model->sizeCorrection.height;
            a.MaxPressure = kCorrectedMaxPressure;
            a.LDPI = kCorrectedResolution;
            if (model->sizeCorrection.clearsVendorId)
                a.vend_vid = 0;
        }
    }
    for (int index : {kDescriptorSerialNumber, kDescriptorFirmwareVersion, kDescriptorFirmwareData})
        hid_get_indexed_string(index, 64);
    hid_get_indexed_string(kDescriptorDeviceType, 56);
    hid_get_indexed_string(kDescriptorVersion, 8);
    hid_get_indexed_string(kDescriptorAddress, 16);
    if (!parameters && !isRemoteClass(classCode()))
        TakeSizeFromReportDescriptor();

    // A device that reports itself as a large pen display keeps its class and size. The check
    // needs DeviceType, so the device type descriptor has to be read before it.
    if (model && model->classFix.present && a.DeviceType[1] != kClassLargePenDisplay) {
        a.DeviceType[1] = model->classFix.deviceClass;
        if (model->classFix.setsSize) {
            m_MaxX = model->classFix.width;
            m_MaxY = model->classFix.height;
        }
        if (model->classFix.tabletType)
            a.TabletType = model->classFix.tabletType;
    }
    // Runs after the last possible change of size. The base is the descriptor's size, corrected
    // where the model asks for it, or the pen's range when there are no parameters; a class fix
    // that sets a size overrides either.
    ApplyTabletSize();

    hid_get_indexed_string(kDescriptorUnused, 64);
    if (!m_Product.empty())
        putText(a.ProductName, sizeof a.ProductName, m_Product.c_str(), std::min<size_t>(m_Product.size(), 255));
    if (IsPenDisplay())
        GetMainScreenRect();
}

bool CTablet::TakeSizeFromReportDescriptor()
{
    if (m_PenMaxX <= 0 || m_PenMaxY <= 0) {
        qWarning("Device %u has no tablet parameters and its report descriptor gives no pen range: "
                 "its pen reports cannot be placed on the screen", m_ServiceID);
        return false;
    }
    m_MaxX = m_PenMaxX;
    m_MaxY = m_PenMaxY;
    m_MaxPressure = kDefaultMaxPressure;
    m_Resolution = kDefaultResolution;
    m_DeviceAttributes.MaxPressure = static_cast<uint32_t>(m_MaxPressure);
    m_DeviceAttributes.LDPI = static_cast<int16_t>(m_Resolution);
    qWarning("Device %u has no tablet parameters; its size is taken from the pen's range in its report descriptor: "
             "%lld x %lld, pressure %d, %d lpi",
             m_ServiceID, static_cast<long long>(m_MaxX), static_cast<long long>(m_MaxY), m_MaxPressure, m_Resolution);
    return true;
}

void CTablet::ApplyTabletSize()
{
    // The attributes and both rectangles take the same size here, so a call also sets m_WorkRect
    // back to the whole tablet.
    m_DeviceAttributes.setTabletSize(static_cast<uint32_t>(m_MaxX), static_cast<uint32_t>(m_MaxY));
    m_TabletRect = {0, 0, m_MaxX, m_MaxY};
    m_WorkRect = {0, 0, m_MaxX, m_MaxY};
}

bool CTablet::hid_get_indexed_string(int index, size_t length)
{
    uint8_t buffer[64] = {};
    platform::HidManager *manager = HidManager();
    // A length above 64 is cut to the buffer, and n below is held to the bytes asked for even if
    // the manager returns a larger count. A read of 0 bytes counts as a success with empty
    // content.
    const size_t asked = std::min(length, sizeof buffer);
    const int got = manager ? manager->readStringDescriptor(m_ServiceID, index, buffer, asked) : platform::kHidNoDevice;
    // What did not arrive stays zero, as in the zeroed request buffer.
    const size_t n = got > 0 ? std::min(static_cast<size_t>(got), asked) : 0;
    // A failed read may already have written part of the buffer; without this the cases below
    // could copy those bytes into the attributes.
    if (got < 0)
        std::memset(buffer, 0, sizeof buffer);
    tagDeviceAttributes &a = m_DeviceAttributes;
    switch (index) {
    case kDescriptorTabletParameters:
        // On failure the parameters change nothing, so the defaults from OnDeviceArrived stay. The
        // other descriptors that are kept store empty or zeroed content instead and report the
        // failure through the return value.
        if (got < 0)
            return false;
        {
            const TabletParameters p = decodeTabletParameters(buffer, n);
            m_MaxX = p.maxX;
            m_MaxY = p.maxY;
            m_MaxPressure = p.maxPressure;
            m_Resolution = p.resolution;
        }
        break;
    case kDescriptorSerialNumber:
        descriptorText(buffer, n, a.SerialNumber, sizeof a.SerialNumber);
        break;
    case kDescriptorFirmwareVersion:
        descriptorText(buffer, n, a.ICVersion, sizeof a.ICVersion);
        break;
    case kDescriptorFirmwareData:
        descriptorText(buffer, n, a.ICData, sizeof a.ICData);
        break;
    case kDescriptorDeviceType:
        // The first two bytes of a USB string descriptor are its length and type, so the content
        // starts at buffer + 2.
        std::memcpy(a.DeviceType, buffer + 2, sizeof a.DeviceType);
        break;
    case kDescriptorVersion:
        std::memcpy(a.Version, buffer + 2, sizeof a.Version);
        break;
    case kDescriptorAddress: {
        std::memcpy(a.origin_mac, buffer + 2, sizeof a.origin_mac);
        const std::string key = deviceKeyFromAddress(a.origin_mac);
        putText(a.mac, sizeof a.mac, key.c_str());
        break;
    }
    default:
        break; // asked for and not used
    }
    return got >= 0;
}

void CTablet::SwitchDeviceChannel()
{
    // The work captures the handle, not this: the device may be removed and destroyed during the
    // 800 ms, and the lookup then finds nothing and the switch is dropped.
    const uint64_t handle = this->handle();
    Schedule(kChannelSwitchDelayMs, [handle] {
        CTablet *device = FindDeviceByHandle(handle);
        platform::HidManager *manager = HidManager();
        if (!device || !manager || device->m_MaxOutputReportSize < kMinReportSize)
            return;
        // ReopenHidDevice opens the device by this id and skips one whose switch has not got this
        // far.
        device->m_ReportDevice = device->m_ServiceID;
        if (!platform::isValidServiceId(device->m_ServiceID))
            return;
        // Only the first three bytes are sent. If the write fails, no report callback is installed
        // and the battery is not asked for.
        uint8_t report[32] = {kReportId, 0xB0, 0x04};
        if (!device->writeOutputReport(device->m_ServiceID, report, 3, "channel switch"))
            return;
        // The callback finds its device through the list, so a report that
        // arrives while the device is leaving reaches nothing.
        manager->setInputReportCallback(device->m_ServiceID, [handle](uint32_t, const uint8_t *r, size_t n) {
            if (CTablet *d = FindDeviceByHandle(handle))
                d->OnEventCallBackEx(r, static_cast<int>(std::min<size_t>(n, INT32_MAX)));
        });
        // Asked for once the callback is in place, so that a report it brings finds a receiver.
        device->GetDeviceBettary();
    });
}

void CTablet::RemoveDeviceMacthingCallback(unsigned service)
{
    qCDebug(lcDriver, "HID device %u removed", service);
    RemoveDevice(service);
}

void CTablet::ReopenDevices()
{
    // The pause follows each device for which an open was tried, so this call blocks its thread
    // for at least 3 ms per such device.
    for (const auto &device : m_curDeviceArray) {
        if (device->ReopenHidDevice())
            QThread::msleep(3);
    }
}

bool CTablet::ReopenHidDevice()
{
    platform::HidManager *manager = HidManager();
    if (!manager || !m_ReportDevice)
        return false;
    const int r = manager->open(m_ReportDevice);
    if (r != platform::kHidOk)
        qWarning("Device %u cannot be opened again (%d)", m_ReportDevice, r);
    // True means that an open was tried, not that it worked; a failed one is only logged.
    return true;
}

} // namespace quill::driver
