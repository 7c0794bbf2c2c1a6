#pragma once
// One parsed device report as it travels through the packet ring between the
// packet callback and the worker thread; copied whole, 96 bytes.

#include <cstddef>
#include <cstdint>

namespace quill {

struct tagDevKeyData
{
    uint8_t CurKey[20] = {};           // key states of this report (1 down)
    uint8_t PreKey[20] = {};           // key states of the previous key report
};

static_assert(sizeof(tagDevKeyData) == 40, "tagDevKeyData is 40 bytes");

struct TabletDataEX
{
    char DevKey[14] = {};
    uint16_t nIndex = 0;               // device slot
    int32_t nProductId = 0;
    uint16_t wFlags = 0;               // kind bits
    uint32_t nX = 0;
    uint32_t nY = 0;
    uint32_t nPressure = 0;
    uint8_t cTiltX = 0;
    uint8_t cTiltY = 0;
    uint8_t bStatus = 0;
    uint8_t bBtnMask = 0;
    uint8_t bBtnDown = 0;
    tagDevKeyData KeyData;
    int16_t nRingIndex = 0;
    int16_t nRingDir = 0;
    uint16_t nReplyKind = 0;
    int16_t nReplyValue2 = 0;
    int16_t nReplyValue1 = 0;
    uint8_t reserved[4] = {};          // pads the record to its 96 bytes
};

static_assert(sizeof(TabletDataEX) == 96, "TabletDataEX is 96 bytes");

} // namespace quill
