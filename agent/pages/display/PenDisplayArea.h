#pragma once
// The settings window's state for the pen-display page and the tablet
// preferences: the display switch with its shortcut and check boxes, the
// colour preset in force and the calibration under way.

#include <QPointer>

class QButtonGroup;
class QVBoxLayout;

namespace quill {
class CTablet;
class ScreenCalibrate;
}

namespace quill::platform {
class GlobalHotKey;
}

namespace quill::pages {

struct PenDisplayArea
{
    platform::GlobalHotKey *m_pDisplaySwitchHotKey = nullptr;
    QButtonGroup *m_pDisplaySwitchGroup = nullptr;
    QVBoxLayout *m_pDisplaySwitchLayout = nullptr;
    QButtonGroup *m_pRgbAppliedGroup = nullptr;
    int m_nColorRow = 0;                // row + 1 of the preset in force, 0 before any
    bool m_bColorRowByCode = false;     // a selection made by code raises no window
    QPointer<ScreenCalibrate> m_pScreenCalibrate;
    QPointer<CTablet> m_pCalibrateDevice;
    // Set while the pen controls other displays (the virtual control).
    bool m_bVirtualControl = false;
};

} // namespace quill::pages
