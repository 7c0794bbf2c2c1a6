#pragma once
// The settings window's state for the attached devices: their pages and home
// tiles, the notices and windows the action messages open, and the profiles
// that follow the front application.

#include "agent/pages/devices/AppSwitching.h"
#include "agent/pages/devices/HomeCells.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

namespace quill {
class HomePenInfoWidget;
class JingXiMode;
class PentabletWidget;
class RadialDialog;
class RemoteWidget;
class WireHPMessage;
}

namespace quill::pages {

struct DevicesArea
{
    QList<PentabletWidget *> m_devicePages;
    QList<RemoteWidget *> m_remotePages;
    QList<tagHomeCellInfo> m_homeCells;
    QList<HomePenInfoWidget *> m_homeTiles;
    QPointer<WireHPMessage> m_pWireNotice;
    bool m_bCableNoticeQueued = false;
    QPointer<JingXiMode> m_pJingXiMode;
    QPointer<RadialDialog> m_pRadialDialog;
    RemoteWidget *m_pCurRemotePage = nullptr;
    bool m_bDeviceFollow = false;
    // The current device's leaving, told on to the pages that show it.
    QMetaObject::Connection m_currentLeaving;
    QString m_strCurAppName;
    ApplicationSwitchRule m_switchRule;
};

} // namespace quill::pages
