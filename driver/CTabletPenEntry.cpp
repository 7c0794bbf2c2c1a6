// The pen path's entry until the pen path itself is built: the routing hands
// pen reports here, and nothing becomes an event yet.

#include "driver/CTablet.h"

namespace quill::driver {

void CTablet::OnPostTabletMouseData(const uint8_t *report, int length)
{
    (void)report;
    (void)length;
}

} // namespace quill::driver
