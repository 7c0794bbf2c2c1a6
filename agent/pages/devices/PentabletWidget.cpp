#include "agent/pages/devices/PentabletWidget.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/devices/AppSwitching.h"
#include "common/DeviceTable.h"

namespace quill {

PentabletWidget::PentabletWidget(CTablet *device, short type, QWidget *parent)
    : QWidget(parent)
    , m_pTablet(device)
    , m_nType(type)
{
}

void PentabletWidget::OnSelectAppItem(const QString &path, int index, bool sendColour)
{
    m_strAppPath = path;
    m_nAppIndex = index;
    if (sendColour)
        UpdateTabletLEDLight();
}

void PentabletWidget::UpdateTabletLEDLight()
{
    if (!m_pTablet || m_nType == kClassSmallPenDisplay)
        return;
    tagAppTabletConfigNode *profile = pages::GetTabletAppConfig(m_strAppPath, m_pTablet);
    if (!profile)
        return;
    tagDeviceInfo *paired = nullptr;
    if (isDongleClass(m_pTablet->DeviceTypeCode())) {
        for (tagDeviceInfo *d : m_pTablet->m_DeviceList)
            if (d && d->DevType == uint8_t(m_nType))
                paired = d;
    }
    tagTablet_XMLData *settings = m_pTablet->GetTabletXMLData();
    const tagRingColour colour =
        tabletLightColour(profile->ColorId, profile->ColorBright, paired || !settings ? nullptr : &settings->TabletConfig);
    m_pTablet->SetColor(colour.r, colour.g, colour.b, paired);
}

void PentabletWidget::SetBatteryValue(int level, int charging)
{
    m_nBattery = level;
    m_nCharging = charging;
}

} // namespace quill
