#pragma once
// One pairing slot or device summary (32 bytes): carried inside the driver's
// device attributes and used by the agent to name the device it loads or
// saves. Bytes cross only through encodeDeviceInfo / decodeDeviceInfo.

#include "common/DeviceKey.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace quill {

constexpr size_t kDeviceInfoSize = 32;

struct tagDeviceInfo
{
    uint8_t bPair = 0;                 // paired
    uint8_t bConnect = 0;              // connected
    uint8_t DevType = 0;               // device class code (48 and 50 for the pen displays)
    uint8_t KeyNum = 0;
    uint8_t RingNum = 0;
    char MacAddr[kDeviceKeySize] = {}; // the device key, NUL-terminated
    uint8_t mac[6] = {};
    uint8_t reserved25[3] = {};
    int32_t nPid = 0;                  // product id
};

static_assert(sizeof(tagDeviceInfo) == kDeviceInfoSize, "tagDeviceInfo is 32 bytes");
static_assert(offsetof(tagDeviceInfo, DevType) == 2, "layout");
static_assert(offsetof(tagDeviceInfo, KeyNum) == 3, "layout");
static_assert(offsetof(tagDeviceInfo, RingNum) == 4, "layout");
static_assert(offsetof(tagDeviceInfo, MacAddr) == 5, "layout");
static_assert(offsetof(tagDeviceInfo, mac) == 19, "layout");
static_assert(offsetof(tagDeviceInfo, reserved25) == 25, "layout");
static_assert(offsetof(tagDeviceInfo, nPid) == 28, "layout");

void encodeDeviceInfo(const tagDeviceInfo &info, uint8_t *out);
QByteArray encodeDeviceInfo(const tagDeviceInfo &info);

// Missing bytes read as zero; the device key is always terminated.
tagDeviceInfo decodeDeviceInfo(const uint8_t *data, size_t length);
tagDeviceInfo decodeDeviceInfo(const QByteArray &bytes);

} // namespace quill
