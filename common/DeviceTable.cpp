/*
 * Answers questions about a product id by linear search through constant tables, and turns raw
 * descriptor bytes into numbers and text. The pointers handed out refer to static arrays, so they
 * stay valid for the whole run and must not be freed. Size corrections and class fixes are only
 * stored here as data: decodeTabletParameters returns what the device reported, without consulting
 * them.
 */
#include "common/DeviceTable.h"

#include <QString>

#include <cstring>
#include <limits>

namespace quill {

namespace {

constexpr int64_t kAnyWidth = std::numeric_limits<int64_t>::max();

// Firmware of some pen displays reports a size outside the panel's range, or
// none at all; these are the sizes of the panels themselves.
constexpr SizeCorrection kNoCorrection{};
// The upper bound is one below the replacement width, so a reported width of 105000 also matches
// and gets the fixed height with it. A width of 50000 is kept, 49999 is replaced.
constexpr SizeCorrection kWideRange{true, 50000, 104999, 0, 105000, 59000, false};
constexpr SizeCorrection kNarrowRange{true, 0, 68635, 38000, 105000, 59000, false};
// With a minimum width of 1 and no upper limit, a positive width passes whatever the height is; a
// reported width of 0 brings in the replacement.
constexpr SizeCorrection kSmallWhenMissing{true, 1, kAnyWidth, 0, 68636, 38608, true};
constexpr SizeCorrection kLargeWhenMissing{true, 1, kAnyWidth, 0, 105000, 59000, true};

constexpr ClassFix kNoFix{};
// The last field stays 0 here, which leaves the tablet type alone; the two type fixes below do the
// reverse, setting a type and no size.
constexpr ClassFix kLargeWithSize{true, kClassLargePenDisplay, true, 105000, 59000, 0};
constexpr ClassFix kSmallWithSize{true, kClassSmallPenDisplay, true, 68636, 38608, 0};
constexpr ClassFix kSmallType{true, kClassSmallPenDisplay, false, 0, 0, kClassSmallPenDisplay};
constexpr ClassFix kLargeType{true, kClassLargePenDisplay, false, 0, 0, kClassLargePenDisplay};

constexpr DeviceModel kModels[] = {
    {0x5201, 2, false, kNoCorrection, kNoFix},
    {0x5202, 2, false, kNoCorrection, kNoFix},
    {0x5203, 2, false, kNoCorrection, kNoFix},
    {0x5204, 2, false, kNoCorrection, kNoFix},
    {0x5205, 2, false, kNoCorrection, kNoFix},
    {0x520A, 2, true, kWideRange, kLargeWithSize},
    {0x520B, 2, true, kNarrowRange, kSmallWithSize},
    {0x520C, 0, true, kSmallWhenMissing, kSmallType},
    {0x520D, 0, true, kLargeWhenMissing, kLargeType},
    {0x5211, 0, false, kNoCorrection, kNoFix},
    {0x5214, 2, false, kNoCorrection, kNoFix},
};

} // namespace

const DeviceModel *deviceModels(size_t *count)
{
    if (count)
        *count = sizeof kModels / sizeof kModels[0];
    return kModels;
}

const DeviceModel *findDeviceModel(uint16_t productId)
{
    for (const DeviceModel &m : kModels) {
        if (m.productId == productId)
            return &m;
    }
    return nullptr;
}

bool isTouchMonitorProduct(uint16_t productId)
{
    const DeviceModel *m = findDeviceModel(productId);
    return m && m->penDisplay;
}

// Goes to the table directly instead of through isKnownProduct, because one search yields both the
// match and the number.
int interfaceNumberOf(uint16_t productId)
{
    const DeviceModel *m = findDeviceModel(productId);
    return m ? m->interfaceNumber : 2;
}

TabletParameters decodeTabletParameters(const uint8_t *bytes, size_t length)
{
    // The device sends at most 64 bytes; what it did not send reads as zero.
    uint8_t b[64] = {};
    std::memcpy(b, bytes, length < sizeof b ? length : sizeof b);

    TabletParameters p;
    // Both layouts share these low 16 bits; only the place of the higher bytes differs.
    const int64_t x = b[2] | b[3] << 8;
    const int64_t y = b[4] | b[5] << 8;
    if (b[0] == 18) {
        // The casts widen before the shift, so a top byte of 0x80 or more stays positive instead
        // of reaching the sign bit of an int.
        p.maxX = x | int64_t(b[14]) << 16 | int64_t(b[15]) << 24;
        p.maxY = y | int64_t(b[16]) << 16 | int64_t(b[17]) << 24;
    } else {
        // A width of 105000 is 0x019A28: b[2] is 0x28, b[3] is 0x9A and b[12] is 0x01.
        p.maxX = x | int64_t(b[12]) << 16;
        p.maxY = y | int64_t(b[13]) << 16;
    }
    p.maxPressure = b[8] | b[9] << 8;
    if (p.maxPressure == 0)
        p.maxPressure = kCorrectedMaxPressure;
    p.resolution = b[10] | b[11] << 8;
    return p;
}

void descriptorText(const uint8_t *bytes, size_t length, char *dst, size_t capacity)
{
    if (capacity == 0)
        return;
    // Clearing the whole buffer supplies the terminator, since the loop stops one character short
    // of the capacity.
    std::memset(dst, 0, capacity);
    // A 64-byte descriptor holds at most 31 UTF-16 units after its header.
    size_t n = 0;
    // i runs from 2 to 62, which gives the 31 units. Past the received length zeros are written
    // rather than reading beyond the input.
    for (size_t i = 2; i + 1 < 64 && n + 1 < capacity; i += 2, ++n)
        dst[n] = i < length ? static_cast<char>(bytes[i]) : 0;
}

namespace {
const tagOketDevice kOketDevices[] = {
    {kVendorId, 0x5201, 2, 4, "PenTablet"},
    {kVendorId, 0x5202, 2, 4, "Tsk_Remote"},
    {kVendorId, 0x5203, 2, 4, "PenTablet"},
    {kVendorId, 0x5204, 2, 4, "PenTabletBrisk"},
    {kVendorId, 0x520A, 2, 4, "DisplayTabletZiruz"},
    {kVendorId, 0x520B, 2, 4, "RPX1612"},
    {kVendorId, 0x520C, 0, 4, "RPX1612"},
    {kVendorId, 0x520D, 0, 4, "DisplayTabletZiruz"},
    {kVendorId, 0x5211, 0, 4, "PenTablet"},
    {kVendorId, 0x5214, 0, 4, "PenTablet"},
};
} // namespace

const tagOketDevice *oketDevices(size_t *count)
{
    if (count)
        *count = sizeof kOketDevices / sizeof kOketDevices[0];
    return kOketDevices;
}

const tagOketDevice *findOketDevice(uint16_t productId)
{
    for (const tagOketDevice &row : kOketDevices)
        if (row.ProductId == productId)
            return &row;
    return nullptr;
}

} // namespace quill

namespace quill {

namespace {

const tagOketDevice kGuideRows[] = {
    {kVendorId, 0x5201, 2, 4, "PenTablet"},
    {kVendorId, 0x5202, 2, 4, "Tsk_Remote"},
    {kVendorId, 0x5203, 2, 4, "PenTablet"},
    {kVendorId, 0x5204, 2, 4, "PenTabletBrisk"},
    {kVendorId, 0x520A, 2, 4, "DisplayTabletZiruz"},
    {kVendorId, 0x520B, 2, 4, "DisplayTabletNessa"},
};

} // namespace

const tagOketDevice *guideDeviceRows(size_t *count)
{
    if (count)
        *count = sizeof kGuideRows / sizeof kGuideRows[0];
    return kGuideRows;
}

bool isPenDisplayMonitorName(const QString &name)
{
    // A case-sensitive substring match, so text before or after the model name does not matter.
    for (const char *n : {"Pen Display", "RPX1612", "QMD2412", "QMD1612"}) {
        if (name.contains(QLatin1String(n)))
            return true;
    }
    return false;
}

} // namespace quill
