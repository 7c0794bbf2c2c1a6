/*
 * Keeps the driver's list of attached devices and ties each device's lifetime to its place there.
 * The list owns the objects: AddDevice moves one in and announces it, while RemoveDevice announces
 * the departure, unlinks the object and lets it be destroyed. Lookups return borrowed pointers
 * that are valid only while the device stays listed, so delayed work keeps a handle and looks it
 * up again.
 */
#include "driver/CTablet.h"

#include "platform/Clock.h"
#include "platform/HidManager.h"
#include "platform/LogCategories.h"

#include <QDebug>

namespace quill::driver {

std::vector<std::unique_ptr<CTablet>> CTablet::m_curDeviceArray;
QVariantMap CTablet::m_curDeviceDict;
QVariantMap CTablet::m_curPointDicts;

namespace {
// Handles come from a counter that never repeats within the process, so a
// handle of a device that left can never select a later one.
uint64_t g_nextHandle = 0x1000;
} // namespace

// The gate's delay callback copies m_Handle, which works because the class declares m_Handle
// before m_Gate and members are initialised in declaration order.
CTablet::CTablet(unsigned service)
    : m_ServiceID(service), m_Handle(g_nextHandle++),
      m_Gate([this](const uint8_t *report, int length) { PostPacketNotification(report, length); },
             [handle = m_Handle](int delayMs) {
                 // The device may be destroyed before the delay ends, so the work captures its
                 // handle instead of `this`; a failed lookup simply skips the flush.
                 Schedule(delayMs, [handle] {
                     if (CTablet *device = FindDeviceByHandle(handle))
                         device->m_Gate.flush(platform::clock().monotonicMs());
                 });
             },
             [this](uint64_t passedOver) {
                 qWarning("Device 0x%04X %.14s sent reports faster than the agent takes them; %llu of them "
                          "gave their place to a later report",
                          m_ProductID, m_DeviceAttributes.mac, static_cast<unsigned long long>(passedOver));
             })
{
}

CTablet::~CTablet()
{
    // Runs in the destructor body because the key player and event poster are members, destroyed
    // only after the body ends.
    ReleaseHeldInput();
    // The desktop takes the device's own input again; a device that left
    // took its input nodes with it.
    if (m_HoldsKernelInput) {
        if (platform::HidManager *manager = HidManager())
            manager->holdKernelInput(m_ServiceID, false);
    }
    m_ServiceID = 0;
}

void CTablet::Close()
{
    // Clearing runs each device's destructor, so held input is released before DeconnectPort;
    // unlike RemoveDevice, no removal is announced here.
    m_curDeviceArray.clear();
    m_curDeviceDict.clear();
    m_curPointDicts.clear();
    CEventPort::DeconnectPort();
}

bool CTablet::AddDevice(std::unique_ptr<CTablet> device)
{
    if (!device)
        return false;
    if (m_curDeviceArray.size() >= kMaxDevices) {
        qWarning("%zu devices are listed already: device %u not taken", kMaxDevices, device->m_ServiceID);
        return false;
    }
    // The move below empties `device`, so the raw pointer is taken first.
    CTablet *taken = device.get();
    m_curDeviceArray.push_back(std::move(device));
    qCDebug(lcDriver, "the device joins the device list");
    taken->NotifyApplication(DeviceArrived);
    return true;
}

bool CTablet::RemoveDevice(unsigned service)
{
    for (auto it = m_curDeviceArray.begin(); it != m_curDeviceArray.end(); ++it) {
        if ((*it)->m_ServiceID != service)
            continue;
        (*it)->NotifyApplication(DeviceRemoved);
        // Take it out of the list before it is destroyed, so that nothing
        // called from its destructor can find it.
        std::unique_ptr<CTablet> gone = std::move(*it);
        // Later devices move down one index, so a stored index may now select another device.
        m_curDeviceArray.erase(it);
        return true;
    }
    return false;
}

CTablet *CTablet::FindDevicePtr(int index)
{
    if (m_curDeviceArray.empty())
        return nullptr;
    if (index >= 0 && static_cast<size_t>(index) < m_curDeviceArray.size())
        return m_curDeviceArray[static_cast<size_t>(index)].get();
    // With two devices, index 2 or -1 ends here, so a non-null result does not prove the index was
    // valid.
    return m_curDeviceArray.front().get();
}

CTablet *CTablet::FindTabletDevicePtr(int index)
{
    return FindDevicePtr(index);
}

int CTablet::FindDeviceIndex(const CTablet *device)
{
    for (size_t i = 0; i < m_curDeviceArray.size(); ++i) {
        if (m_curDeviceArray[i].get() == device)
            return static_cast<int>(i);
    }
    return -1;
}

int CTablet::GetDeviceCount()
{
    return static_cast<int>(m_curDeviceArray.size());
}

CTablet *CTablet::FindDeviceByHandle(uint64_t handle)
{
    for (const auto &device : m_curDeviceArray) {
        if (device->m_Handle == handle)
            return device.get();
    }
    return nullptr;
}

CTablet *CTablet::FindFirstWithProduct(int64_t productId)
{
    for (const auto &device : m_curDeviceArray) {
        if (device->m_ProductID == productId)
            return device.get();
    }
    return nullptr;
}

} // namespace quill::driver
