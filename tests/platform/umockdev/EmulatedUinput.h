#pragma once
// /dev/uinput as the kernel answers it, inside a umockdev test bed: every
// UI_SET_*BIT, UI_ABS_SETUP, UI_DEV_SETUP and UI_DEV_CREATE is recorded, and
// so is every event written to a created device. Each open of the node is
// one device, as the kernel has it: its calls and the events written to it
// are that device's, whatever other devices are open beside it.

#include "EmulatedHidDevice.h"

#include <linux/input.h>
#include <linux/uinput.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace quill::test {

class EmulatedUinput
{
public:
    struct Device
    {
        std::set<int> types;                  // UI_SET_EVBIT
        std::map<int, std::set<int>> codes;   // by event type: UI_SET_KEYBIT, _RELBIT, _ABSBIT, ...
        std::set<int> properties;             // UI_SET_PROPBIT
        std::map<int, input_absinfo> axes;    // UI_ABS_SETUP
        uinput_setup setup{};                 // UI_DEV_SETUP
        bool created = false, destroyed = false;
        std::vector<input_event> events;      // written after UI_DEV_CREATE

        bool has(int type, int code) const
        {
            const auto it = codes.find(type);
            return types.count(type) && it != codes.end() && it->second.count(code);
        }
        std::string name() const { return setup.name; }
    };

    explicit EmulatedUinput(EmulatedKernel &kernel);
    ~EmulatedUinput();
    EmulatedUinput(const EmulatedUinput &) = delete;
    EmulatedUinput &operator=(const EmulatedUinput &) = delete;

    bool isAttached() const { return m_handler != nullptr; }
    // The devices made so far, the one being set up last.
    std::vector<Device> devices() const;
    void clearEvents();

private:
    static int onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedUinput *self);
    static int onWrite(UMockdevIoctlBase *, UMockdevIoctlClient *client, EmulatedUinput *self);
    // The device of the open node `client`, made at its first call.
    Device &of(UMockdevIoctlClient *client);

    EmulatedKernel &m_kernel;
    UMockdevIoctlBase *m_handler = nullptr;
    mutable std::mutex m_lock; // the handlers run on umockdev's own thread
    std::vector<Device> m_devices;
    std::map<UMockdevIoctlClient *, size_t> m_byClient; // index in m_devices
};

} // namespace quill::test
