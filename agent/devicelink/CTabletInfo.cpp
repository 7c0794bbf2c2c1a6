#include "agent/devicelink/CTabletInfo.h"
#include "platform/LogCategories.h"

#include <QDebug>

namespace quill::devicelink {

CTabletInfo::CTabletInfo(uint64_t handle)
    : DevId(handle), m_DevControl(std::make_unique<CTBLDeviceControl>(handle))
{
    m_bIdentified = m_DevControl->GetTabletDeviceInfo(&m_DeviceAttributes) == 0;
    // A device that is still starting may answer before it knows its key.
    if (!m_DeviceAttributes.mac[0])
        m_bIdentified = m_DevControl->GetTabletDeviceInfo(&m_DeviceAttributes) == 0;
    qCDebug(lcAgent, "initWithTabletId:%.14s", m_DeviceAttributes.mac);
}

} // namespace quill::devicelink
