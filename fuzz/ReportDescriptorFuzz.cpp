// Arbitrary bytes as a device's HID report descriptor (read from sysfs, so
// any device can hand us any): the report sizes and the pen's range come
// out within their bounds or not at all.

#include "platform/HidManager.h"
#include "platform/HidrawHidManager.h"

#include <cstddef>
#include <cstdint>

using namespace quill;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int maxInput = -1;
    int maxOutput = -1;
    platform::maxReportSizes(data, size, maxInput, maxOutput);
    if (maxInput < 0 || maxOutput < 0)
        __builtin_trap();
    int64_t maxX = -1;
    int64_t maxY = -1;
    if (!platform::penLogicalMaximum(data, size, maxX, maxY) && (maxX != 0 || maxY != 0))
        __builtin_trap(); // a refusal leaves both at 0
    return 0;
}
