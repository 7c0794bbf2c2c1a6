#pragma once
// Turns one input report into a TabletDataEX record. Presses and releases
// are found by comparing with the previous report, so the reports of one
// device go through one parser in the order they arrived.

#include "agent/store/TabletDataEX.h"

#include <cstdint>

namespace quill {

class CParseTabletData
{
public:
    // False only for a null `out`; reports it does not understand are marked
    // 0x80. Reads no byte at or past `length`.
    bool ParseData(const uint8_t *report, int length, TabletDataEX *out);
    // The key step: `report` points at the first key byte, `count` key bytes
    // follow it.
    bool ChangeDataToKeyState(const uint8_t *report, int count, tagDevKeyData &keys);

    uint8_t m_bKeyDown = 0;
    uint8_t m_bPenBtnDown = 0;
    uint8_t m_KeyState[20] = {};
    uint8_t m_PenBtnState[4] = {};

private:
    void ParsePen(const uint8_t *report, int length, TabletDataEX *out);
};

} // namespace quill
