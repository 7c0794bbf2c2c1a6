#pragma once
// Real devices: hidraw nodes found and followed through udev (hot-plug from
// its monitor), reports through hidapi's hidraw flavour, report sizes and the
// pen's range from the report descriptor in sysfs, string descriptors through
// libusb on the USB node udev names for the device.

#include "platform/HidManager.h"

#include <memory>

namespace quill::platform {

// The real manager; one that finds no device when the build has no hidapi or
// libudev.
std::unique_ptr<HidManager> createRealHidManager();

// Largest input and output report of a HID report descriptor, in bytes with
// the report id; 0 when it has none of that kind.
void maxReportSizes(const uint8_t *descriptor, size_t length, int &maxInput, int &maxOutput);

// The logical maxima of the X and Y inputs of the pen in a HID report
// descriptor: the Generic Desktop X and Y usages inside a collection of the
// Digitizers page. False, with both left at 0, when the descriptor names no
// such pair or cannot be read to its end (cut inside an item, unbalanced
// collections).
bool penLogicalMaximum(const uint8_t *descriptor, size_t length, int64_t &maxX, int64_t &maxY);

} // namespace quill::platform
