#pragma once
// The settings window's state for the virtual tablet area: the switched pen
// display's two overlays and what ends a custom edit of the area.

#include <QPointer>

namespace quill {
class TeskScreenSelectArea;
class TeskWorkAreaWidget;
}

namespace quill::pages {

struct VirtualTabletArea
{
    int m_customEditFlags = 0;          // bit 0 reopen the dialog, bit 1 restore the switch
    QPointer<TeskScreenSelectArea> m_screenAreaOverlay;
    QPointer<TeskWorkAreaWidget> m_workAreaOverlay;
};

} // namespace quill::pages
