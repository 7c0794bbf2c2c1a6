#pragma once
// Waiting for the real driver to serve: the end-to-end fixtures start it
// with devices plugged before or none, and go on once it serves them all.

#include "agent/devicelink/MacDriverHandleClass.h"
#include "support/Spin.h"

namespace quill::test {

// True once the driver answers, lists exactly `devices` devices (those
// plugged before it started) and has given each its identity; false after
// `ms` (stretched as support/Spin.h says), with the last count in `listed`.
// Just after its start the driver answers with none, some or all of them,
// so a smaller count holds only for a moment; the whole list lasts until
// the test plugs or unplugs a device.
inline bool waitUntilDriverServes(int devices, int *listed = nullptr, int ms = 60000)
{
    int last = -1;
    const bool served = spinUntil([&] {
        bool identified = false;
        last = devicelink::MacDriverHandleClass().InitBackstageDriver(&identified);
        return last == devices && identified;
    }, ms);
    if (listed)
        *listed = last;
    return served;
}

} // namespace quill::test
