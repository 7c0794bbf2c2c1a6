#pragma once
// The sample devices of the simulator (tools/devices/<product id>.json), for
// tests that play a device on a virtual-device socket.

#include "platform/VirtualHidFrames.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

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

// The sample tablet's key report with the keys `keys` held (bit 0 key 1,
// bit 2 key 3, ...; 0: all up).
QByteArray tabletKeysReport(uint8_t keys);

// Presses the keys that the tablet's key report `report` holds down and
// keeps them down: the report goes again every 250 ms until `actedOn` holds,
// since one that comes while the agent still takes up its driver is not acted
// on. False when `actedOn` did not come within `ms`.
bool holdKeysUntil(platform::VirtualHidDevice &tablet, const QByteArray &report, const std::function<bool()> &actedOn,
                   int ms = 30000);

// A report descriptor for the sample pen tablet "5201": its pen as a
// digitizer with report id 2 (12-byte input reports: status bits, X up to
// 32767, Y up to 18000 and tip pressure up to 8191, in the places the pen
// reports have them, the same range its tablet parameters give) and 32-byte
// output reports.
std::vector<uint8_t> penReportDescriptor();

} // namespace quill::test
