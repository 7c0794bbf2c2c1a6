#pragma once
// The devices the driver already has when the window starts, or again after
// the system woke: each known one gets a device object in a free slot, named
// from the device table, wired to the window and started.

namespace quill::devicelink {
class DeviceLinkReceiver;
}

namespace quill::pages {

// Walks the driver's device list once; answers 0.
int EnumerateDevices(devicelink::DeviceLinkReceiver &window);

} // namespace quill::pages
