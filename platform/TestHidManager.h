#pragma once
// The in-process double of the HID manager, for unit tests: devices are added
// and removed by the test, their input reports injected, their string
// descriptors scripted, and every output report written is recorded. Calls
// deliver their callbacks at once, on the calling (main) thread.

#include "platform/HidManager.h"

#include <map>
#include <vector>

namespace quill::platform {

class TestHidManager final : public HidManager
{
public:
    struct Device {
        HidDeviceProperties properties;
        std::map<int, std::vector<uint8_t>> strings; // by index, length byte first
        bool canReadDescriptors = true;
        int writeResult = kHidOk; // what every write answers
        int openResult = kHidOk;  // what every open answers
    };
    struct Write {
        uint32_t serviceId;
        std::vector<uint8_t> report;
    };

    bool start() override;
    void stop() override;
    bool isAttached(uint32_t serviceId) const override;
    bool properties(uint32_t serviceId, HidDeviceProperties &out) const override;
    bool canReadDescriptors(uint32_t serviceId) const override;
    int readStringDescriptor(uint32_t serviceId, int index, uint8_t *buffer, size_t length) override;
    int open(uint32_t serviceId) override;
    int writeOutputReport(uint32_t serviceId, const uint8_t *report, size_t length) override;
    void setInputReportCallback(uint32_t serviceId, InputReportCallback cb) override;
    bool holdKernelInput(uint32_t serviceId, bool hold) override;

    // Attaches a device; it arrives at once when started and matched. A
    // service id of 0 takes the next free one.
    uint32_t addDevice(const Device &device, uint32_t serviceId = 0);
    void removeDevice(uint32_t serviceId);
    // Delivers an input report when the device has a callback; false otherwise.
    bool injectInputReport(uint32_t serviceId, const std::vector<uint8_t> &report);
    Device *device(uint32_t serviceId);

    const std::vector<Write> &writes() const { return m_writes; }
    std::vector<std::vector<uint8_t>> writesTo(uint32_t serviceId) const;
    void clearWrites() { m_writes.clear(); }
    int openCount(uint32_t serviceId) const;
    std::vector<int> descriptorReads(uint32_t serviceId) const;
    bool hasInputCallback(uint32_t serviceId) const;
    // Whether the device's kernel input nodes are held now; stopping the
    // manager lets go of them, as the real one does.
    bool kernelInputHeld(uint32_t serviceId) const;

private:
    struct Entry {
        Device device;
        InputReportCallback onInput;
        int opens = 0;
        std::vector<int> reads;
        bool delivered = false;
        bool held = false;
    };
    std::map<uint32_t, Entry> m_devices;
    std::vector<Write> m_writes;
    ServiceIdPool m_ids;
    bool m_running = false;
};

} // namespace quill::platform
