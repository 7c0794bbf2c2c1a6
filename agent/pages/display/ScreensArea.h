#pragma once
// The settings window's state for the screens: the system's sleep and wake
// as they bear on the screen changes that follow, and whether a
// rearrangement re-checked a pen tablet's mapping.

#include <QRect>

namespace quill::pages {

struct ScreensArea
{
    bool m_displaysAsleep = false;
    // From a wake until the screen changes after it have settled.
    bool m_afterWake = false;
    int m_wakeChangeCount = 0;
    // The desktop as it was before the sleep, to compare the woken one with.
    QRect m_unionBeforeSleep;
    bool m_mappingRechecked = true;
};

} // namespace quill::pages
