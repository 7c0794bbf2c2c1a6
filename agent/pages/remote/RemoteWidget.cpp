#include "agent/pages/remote/RemoteWidget.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/RemoteProfileSend.h"
#include "agent/store/GlobalData.h"

#include <cstring>

namespace quill {

RemoteWidget::RemoteWidget(tagRemote_XMLData *record, QWidget *parent)
    : QWidget(parent)
    , m_pRecord(record)
{
    if (m_pRecord)
        m_pCurRemoteAppConfig = &m_pRecord->CommonAppConfig;
    SetRemoteWidgetName();
}

void RemoteWidget::SetRemoteWidgetName()
{
    if (m_pRecord)
        m_strName = QString::fromUtf8(m_pRecord->name, int(strnlen(m_pRecord->name, sizeof m_pRecord->name)));
}

void RemoteWidget::OnSelectAppItem(const QString &path, int index, bool sendOLED)
{
    m_strAppPath = path;
    m_nAppIndex = index;
    if (!m_pRecord)
        return;
    m_pCurRemoteAppConfig = devicelink::RemoteProfileFor(*m_pRecord, path);
    if (sendOLED)
        UpdateRemoteOLEDText();
}

void RemoteWidget::UpdateRemoteOLEDText()
{
    if (!m_pRecord || m_nSlot < 0 || m_nSlot >= kUsedTabletSlots)
        return;
    devicelink::SendRemoteProfile(CGlobalData::TabletArray[m_nSlot], *m_pRecord, m_pCurRemoteAppConfig);
}

void RemoteWidget::SetBatteryValue(int level, int charging)
{
    m_nBattery = level;
    m_nCharging = charging;
}

} // namespace quill
