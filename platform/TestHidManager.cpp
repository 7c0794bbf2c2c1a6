/*
 * Keeps scripted devices in a map by service id and plays the HID manager's part from it. Devices
 * may be added before or after start(); an arrival is delivered once the manager runs and the
 * device matches, and the delivered flag then decides whether its removal is told too. Opens and
 * descriptor reads are counted in the device's entry and vanish with it, while written reports go
 * to one shared list that outlives the device.
 */
#include "platform/TestHidManager.h"

#include <algorithm>
#include <cstring>

namespace quill::platform {

bool TestHidManager::start()
{
    m_running = true;
    std::vector<uint32_t> ids;
    for (auto &d : m_devices)
        ids.push_back(d.first);
    // Walks a copy of the ids and looks each up again, because an arrival callback may add or
    // remove devices and so invalidate an iterator into the map.
    for (uint32_t id : ids) {
        auto it = m_devices.find(id);
        if (it != m_devices.end() && !it->second.delivered
            && matches(it->second.device.properties.vendorId, it->second.device.properties.productId)) {
            // Set before the callback runs, so that a nested start() does not announce the device
            // twice. A device that does not match stays unset and is looked at again by a later
            // start().
            it->second.delivered = true;
            deliverArrival(id);
        }
    }
    markFirstScanDone();
    return true;
}

// Devices, their callbacks and their records stay, and no removal is delivered; only the kernel
// input holds end.
void TestHidManager::stop()
{
    m_running = false;
    for (auto &d : m_devices)
        d.second.held = false;
}

uint32_t TestHidManager::addDevice(const Device &device, uint32_t serviceId)
{
    if (serviceId == 0)
        serviceId = m_ids.take();
    // Adding under an id already in use replaces the whole entry, its callback and counts
    // included.
    m_devices[serviceId] = Entry{device, {}, 0, {}, false, false};
    Entry &e = m_devices[serviceId];
    if (m_running && matches(device.properties.vendorId, device.properties.productId)) {
        // The entry is not touched after the delivery, as the callback may remove the device and
        // leave the reference dangling.
        e.delivered = true;
        deliverArrival(serviceId);
    }
    return serviceId;
}

void TestHidManager::removeDevice(uint32_t serviceId)
{
    auto it = m_devices.find(serviceId);
    if (it == m_devices.end())
        return;
    // Copied out before the erase destroys the entry. The device is gone by the time the removal
    // is delivered, so a callback that asks finds it no longer attached.
    const bool delivered = it->second.delivered;
    m_devices.erase(it);
    m_ids.release(serviceId);
    if (delivered && m_running)
        deliverRemoval(serviceId);
}

bool TestHidManager::injectInputReport(uint32_t serviceId, const std::vector<uint8_t> &report)
{
    auto it = m_devices.find(serviceId);
    if (it == m_devices.end() || !it->second.onInput || !m_running)
        return false;
    // A copy keeps the callback alive while it runs, even if it removes its own device or sets
    // another callback.
    const InputReportCallback cb = it->second.onInput;
    cb(serviceId, report.data(), report.size());
    return true;
}

// The pointer leads into the map's entry, so a test can change results midway; it holds until the
// device is removed.
TestHidManager::Device *TestHidManager::device(uint32_t serviceId)
{
    auto it = m_devices.find(serviceId);
    return it == m_devices.end() ? nullptr : &it->second.device;
}

bool TestHidManager::isAttached(uint32_t serviceId) const
{
    return m_devices.count(serviceId) != 0;
}

bool TestHidManager::properties(uint32_t serviceId, HidDeviceProperties &out) const
{
    auto it = m_devices.find(serviceId);
    if (it == m_devices.end())
        return false;
    out = it->second.device.properties;
    return true;
}

bool TestHidManager::canReadDescriptors(uint32_t serviceId) const
{
    auto it = m_devices.find(serviceId);
    return it != m_devices.end() && it->second.device.canReadDescriptors;
}

int TestHidManager::readStringDescriptor(uint32_t serviceId, int index, uint8_t *buffer, size_t length)
{
    auto it = m_devices.find(serviceId);
    if (it == m_devices.end())
        return kHidNoDevice;
    // Noted before the checks below, so refused reads show up in descriptorReads() as well.
    it->second.reads.push_back(index);
    if (!it->second.device.canReadDescriptors)
        return kHidNotOpen;
    auto s = it->second.device.strings.find(index);
    if (s == it->second.device.strings.end() || s->second.empty())
        return kHidNoDescriptor;
    // A short buffer gets the beginning only: 18 bytes read into 8 give 8.
    const size_t n = std::min(length, s->second.size());
    std::memcpy(buffer, s->second.data(), n);
    return static_cast<int>(n);
}

int TestHidManager::open(uint32_t serviceId)
{
    auto it = m_devices.find(serviceId);
    if (it == m_devices.end())
        return kHidNoDevice;
    // Counts attempts, including those answered with a scripted failure.
    ++it->second.opens;
    return it->second.device.openResult;
}

int TestHidManager::writeOutputReport(uint32_t serviceId, const uint8_t *report, size_t length)
{
    auto it = m_devices.find(serviceId);
    if (it == m_devices.end())
        return kHidNoDevice;
    if (!report || length == 0)
        return kHidBadArgument;
    // A scripted failure returns before the report is recorded, so the list holds successful
    // writes only.
    if (it->second.device.writeResult != kHidOk)
        return it->second.device.writeResult;
    m_writes.push_back({serviceId, std::vector<uint8_t>(report, report + length)});
    return kHidOk;
}

void TestHidManager::setInputReportCallback(uint32_t serviceId, InputReportCallback cb)
{
    auto it = m_devices.find(serviceId);
    if (it != m_devices.end())
        it->second.onInput = std::move(cb);
}

std::vector<std::vector<uint8_t>> TestHidManager::writesTo(uint32_t serviceId) const
{
    std::vector<std::vector<uint8_t>> out;
    for (const Write &w : m_writes) {
        if (w.serviceId == serviceId)
            out.push_back(w.report);
    }
    return out;
}

int TestHidManager::openCount(uint32_t serviceId) const
{
    auto it = m_devices.find(serviceId);
    return it == m_devices.end() ? 0 : it->second.opens;
}

std::vector<int> TestHidManager::descriptorReads(uint32_t serviceId) const
{
    auto it = m_devices.find(serviceId);
    return it == m_devices.end() ? std::vector<int>{} : it->second.reads;
}

// Works whether or not the manager runs; false means only that the device is unknown.
bool TestHidManager::holdKernelInput(uint32_t serviceId, bool hold)
{
    auto it = m_devices.find(serviceId);
    if (it == m_devices.end())
        return false;
    it->second.held = hold;
    return true;
}

bool TestHidManager::kernelInputHeld(uint32_t serviceId) const
{
    auto it = m_devices.find(serviceId);
    return it != m_devices.end() && it->second.held;
}

bool TestHidManager::hasInputCallback(uint32_t serviceId) const
{
    auto it = m_devices.find(serviceId);
    return it != m_devices.end() && static_cast<bool>(it->second.onInput);
}

} // namespace quill::platform
