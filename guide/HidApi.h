#pragma once
// The guide's HID layer: the hidapi-style functions the guide's device
// objects use, over platform's HidManager (whichever backend the process
// uses). The names stay in the guide's namespace, so they never stand in for
// the hidapi that the real backend links.
//
// One manager runs on a thread of the layer's own: input reports queue there
// in each open handle (32 at most, the oldest dropped) while the main thread
// is busy, and arrivals and removals reach ReceviceTabletPacketData on the
// main thread.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace quill::platform {
class HidManager;
}

namespace quill::guide {

constexpr unsigned short kGuideVendorId = 0x28BD;
// More input reports than this waiting in a handle drop the oldest.
constexpr size_t kHidQueueLength = 32;

struct hid_device_info
{
    char *path;
    unsigned short vendor_id;
    unsigned short product_id;
    wchar_t *serial_number;
    unsigned short release_number;
    wchar_t *manufacturer_string;
    wchar_t *product_string;
    unsigned short usage_page;
    unsigned short usage;
    int interface_number;
    int32_t max_output_report_len; // "MaxOutputReportSize"; 0 when missing
    int32_t state;                 // 0 listed, 1 arrived, 2 removed
    hid_device_info *next;
};

struct hid_device;

void hid_notifaction_init();
// Arrival and removal of a device, on the layer's thread: a removal first
// marks the device's open handles as gone; records of interfaces whose
// largest output report is 7 bytes or less never reach the guide.
void hid_notifaction_callback(uint32_t serviceId);
void hid_notifaction_callback2(uint32_t serviceId);
// Both ids 0: every interface; otherwise both must match.
hid_device_info *hid_enumerate(unsigned short vendor_id, unsigned short product_id);
void hid_free_enumeration(hid_device_info *devs);
// The record of one attached interface, or null; the caller frees it.
hid_device_info *hid_devie_enumerate1(uint32_t serviceId);
hid_device *hid_open_path(const char *path);
// Bytes copied, 0 when no report came within 1 ms, -1 when the device has
// gone or the handle is being closed.
int hid_read(hid_device *device, unsigned char *data, size_t length);
int hid_write(hid_device *device, const unsigned char *data, size_t length);
// Copies the body of string descriptor `index` into `out`; always 0, `out`
// untouched when the request fails.
int hid_get_indexed_string2(hid_device *device, int index, unsigned char *out, size_t length);
void hid_close(hid_device *device);

// The guide's entry point for arrivals and removals (main thread); the
// record is valid during the call only.
void ReceviceTabletPacketData(hid_device_info *info);

// Who receives the hot-plug records: the wizard window.
class HotPlugReceiver
{
public:
    virtual ~HotPlugReceiver() = default;
    virtual void ReceviceTabletAddAndRemoveDevice(hid_device_info *info) = 0;
};
extern HotPlugReceiver *g_main_windows;

// The path text of a service id, and back (0 when it names none).
QString hidPathOf(uint32_t serviceId);
uint32_t hidServiceOf(const char *path);

// ---- for tests and the program's end ----

using HidManagerFactory = std::function<std::unique_ptr<platform::HidManager>()>;
// The manager the layer makes on first use; the platform's by default.
void setHidManagerFactory(HidManagerFactory factory);
// Runs `work` on the layer's thread and waits for it (the manager lives there).
void runOnHidThread(const std::function<void()> &work);
// Stops the manager and its thread; the next use starts afresh.
void hidLayerShutdown();

} // namespace quill::guide
