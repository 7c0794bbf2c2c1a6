#pragma once
// The settings window's state for the two pen pages: their tabs and picture,
// the profile they show, the pressure dialog with the pen it follows, the
// customize menus and the radial menu page's selectors.

#include "agent/store/RadialXMLData.h"

#include <QList>
#include <QPointer>

class QSignalMapper;

namespace quill {
class CTablet;
class CustomizeMenu;
class FixLengTextButton;
class NumberCombox;
class PenPressureDialog;
struct tagAppTabletConfigNode;
}

namespace quill::pages {

struct PensArea
{
    QSignalMapper *m_pPenTabMapper = nullptr;
    QList<FixLengTextButton *> m_largePenTabs;
    QList<FixLengTextButton *> m_thinPenTabs;
    int m_nPenPictureType = 0;
    tagAppTabletConfigNode *m_pCurPenProfile = nullptr;
    PenPressureDialog *m_pPressureDialog = nullptr;
    QPointer<CTablet> m_pressureDevice;
    tagAppTabletConfigNode *m_pPressureProfile = nullptr;
    int m_nPressurePen = 0;
    CustomizeMenu *m_pCustomizeMenus[2] = {};
    NumberCombox *m_radialSelectors[kRadialItemCount] = {};
};

} // namespace quill::pages
