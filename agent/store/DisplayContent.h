#pragma once
// One entry of the agent's display table (CGlobalData::DisplayContentArray).

#include <cstdint>

namespace quill {

struct tagDisplayContent
{
    // Entry 0: number (1..9) of the pen display's own display, 0 when none.
    // Entries 1..n: device slot + 1 of the pen display bound to the display.
    int16_t Binding = 0;
    uint8_t Rotation = 0;              // quarter turns
    int16_t Width = 0;
    int16_t Height = 0;
    uint8_t Enabled = 0;               // the display takes part in display switching
    char Name[128] = {};               // product name, NUL-terminated UTF-8
};

} // namespace quill
