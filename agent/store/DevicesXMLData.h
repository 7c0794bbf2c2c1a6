#pragma once
// The whole settings record of one device object: its pen tablet or pen
// display part, its remotes (a dongle can hold several devices) and the
// radial menu's settings. The record owns everything it points to.

#include "agent/store/RadialXMLData.h"
#include "agent/store/RemoteXMLData.h"
#include "agent/store/TabletXMLData.h"

#include <QList>

#include <memory>

namespace quill {

struct tagDevicesXMLData
{
    // Made (zeroed) by the device object when a pen tablet or pen display
    // joins it, before that device is loaded.
    std::unique_ptr<tagTablet_XMLData> pTabletData;
    QList<RemoteDataPtr> RemoteDataList;
    uint8_t bRadialLoaded = 0;         // 1 once a load has read the radial settings
    tagRadial_XMLData RadialData;
    RadialProfilePtr LastRadialAppConfig;
    RadialProfileMap AppRadialMap;     // application path -> radial profile
    // The radial settings as this record last read them from config.xml or
    // wrote them there. Every device record holds its own copy of the one
    // Radial element; a save writes only what this record changed since, so
    // that a stale copy does not undo an edit made through another device.
    std::unique_ptr<tagRadial_XMLData> RadialBaseline;
};

} // namespace quill
