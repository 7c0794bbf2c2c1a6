#pragma once
// What the 'tbFf' command hands to a device's key player: the kind, the
// function's key code and the combination. It stays inside the driver.

#include <cstdint>

namespace quill::driver {

struct HotCellInfo
{
    uint8_t flags[4] = {};
    uint16_t kind = 0;
    int64_t key = 0;       // the function's key code (the first of the combination)
    int64_t keys[10] = {}; // the combination
};

} // namespace quill::driver
