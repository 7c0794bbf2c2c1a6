#pragma once
// The sample devices of the simulator (tools/devices/<product id>.json), for
// tests that play a device on a virtual-device socket.

#include "platform/VirtualHidFrames.h"

namespace quill::test {

// The identity of the sample device `productId` ("5201", "520C", ...); a
// test failure when the file is missing or unreadable.
platform::VirtualDeviceIdentity sampleDevice(const char *productId);

} // namespace quill::test
