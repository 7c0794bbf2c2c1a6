#pragma once
// The sample devices of the simulator (tools/devices/<product id>.json), for
// tests that play a device on a virtual-device socket.

#include "platform/VirtualHidFrames.h"

#include <functional>

namespace quill::platform {
class VirtualHidDevice;
}

namespace quill::test {

// The identity of the sample device `productId` ("5201", "520C", ...); a
// test failure when the file is missing or unreadable.
platform::VirtualDeviceIdentity sampleDevice(const char *productId);

// Plays three pen reports of the sample tablet, then a key press and release,
// and returns how many pen records arrived: once `keys` (a count of the key
// records received) has risen by two, the pen reports before them were
// passed on or kept back (`pen` counts the pen records received).
int penReportsPassedOn(platform::VirtualHidDevice &tablet, const std::function<int()> &pen,
                       const std::function<int()> &keys);

} // namespace quill::test
