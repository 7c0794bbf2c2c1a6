/*
 * Finds the settings profile for an application and sends it to the connected hardware.
 * ApplicationSwitchRule says whether an activation needs a push; its one flag remembers that the
 * profile for all other applications was the last one called for. PushApplicationProfiles then
 * serves the pen devices first and the remotes after them, and a device that cannot be served does
 * not stop the loop.
 */
#include "agent/pages/devices/AppSwitching.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/devicelink/RemoteProfileSend.h"
#include "agent/devicelink/TabletLight.h"
#include "agent/store/GlobalData.h"
#include "common/DeviceTable.h"
#include "platform/LogCategories.h"

#include <QDebug>

namespace quill::pages {

using devicelink::MacDriverHandleClass;

namespace {

constexpr int16_t kEraseFunction = 7;
constexpr int16_t kFirstClickFunction = 101;
constexpr int16_t kLastClickFunction = 106;

// The profile is a non-const reference because the pen index is written into the stored record
// before each send: 0 for the large pen, 1 for the thin one.
void PushPenProfile(MacDriverHandleClass &facade, CTablet *device, tagAppTabletConfigNode &profile)
{
    const int productId = device->m_nPid;
    profile.LargePen.PenIndex = 0;
    facade.SetPenPressureData(&profile.LargePen, productId);
    profile.ThinPen.PenIndex = 1;
    facade.SetPenPressureData(&profile.ThinPen, productId);
    facade.sendMouseEvent(EraserModeCommand(0, profile.LargePen.PenBtn[0].Key.Actid), true, productId);
    facade.sendMouseEvent(EraserModeCommand(1, profile.ThinPen.PenBtn[0].Key.Actid), true, productId);
    SendTabletLight(device, profile.ColorId, profile.ColorBright);
}

void PushRemoteProfile(const QString &appPath, const RemoteTarget &target)
{
    // The range test comes before the slot indexes TabletArray; a RemoteTarget left at its default
    // slot of -1 ends here.
    if (!target.record || target.slot < 0 || target.slot >= kUsedTabletSlots)
        return;
    devicelink::SendRemoteProfile(CGlobalData::TabletArray[target.slot], *target.record,
                                  devicelink::RemoteProfileFor(*target.record, appPath));
}

} // namespace

tagAppTabletConfigNode *GetTabletAppConfig(const QString &appPath, CTablet *device)
{
    if (!device)
        return nullptr;
    tagTablet_XMLData *settings = device->GetTabletXMLData();
    if (!settings)
        return nullptr;
    // An unlisted path yields a null pointer and so falls through to the common profile. The raw
    // pointer handed out stays valid through the entry in AppConfigs, so callers must not keep it
    // beyond that entry.
    if (const TabletProfilePtr own = settings->AppConfigs.value(appPath))
        return own.get();
    return &settings->CommonAppConfig;
}

int EraserModeCommand(int penIndex, int16_t eraserFunction)
{
    // For the thin pen, function 7 gives 33, functions 101 to 106 give 34 and anything else 32;
    // for the large pen the results are 17, 18 and 16.
    const int base = penIndex == 1 ? 32 : 16;
    if (eraserFunction == kEraseFunction)
        return base + 1;
    if (eraserFunction >= kFirstClickFunction && eraserFunction <= kLastClickFunction)
        return base + 2;
    return base;
}

bool ApplicationSwitchRule::Activated(const QString &path, bool unchanged, const QStringList &appList, int *listIndex)
{
    const int index = appList.indexOf(path);
    if (listIndex)
        *listIndex = index;
    // An unchanged application leaves the flag alone, so a repeated activation cannot affect the
    // next decision; the list index has already been reported.
    if (unchanged)
        return false;
    if (index >= 0) {
        // Clearing the flag lets the next unlisted application push again. Listed A, unlisted B,
        // unlisted C, then A answers true, true, false, true.
        m_bOthersApplied = false;
        qCDebug(lcAgent) << "CGlobalData::g_Applist:  find\n" << index;
        return true;
    }
    if (m_bOthersApplied)
        return false;
    m_bOthersApplied = true;
    qCDebug(lcAgent) << "first Other->sent OLED";
    return true;
}

void PushApplicationProfiles(const QString &appPath, const QList<CTablet *> &pageDevices,
                             const QList<RemoteTarget> &remotes)
{
    MacDriverHandleClass facade;
    for (CTablet *device : pageDevices) {
        if (!device)
            continue;
        const uint8_t type = uint8_t(device->m_DeviceAttributes.TabletType);
        tagAppTabletConfigNode *profile = nullptr;
        if (isDongleClass(type)) {
            // The paired list only shows whether a pen tablet sits behind the dongle; the profile
            // and the sends use the dongle's own device object.
            for (tagDeviceInfo *paired : device->m_DeviceList) {
                if (!paired || paired->DevType < 0x10 || paired->DevType > 0x1F)
                    continue;
                profile = GetTabletAppConfig(appPath, device);
                if (!profile) {
                    qWarning() << "ActionForAppChange: no settings for the tablet behind the dongle in slot"
                               << device->m_nIndex.load() << "; it keeps its profile";
                    break;
                }
                PushPenProfile(facade, device, *profile);
            }
            continue;
        }
        // With the device and its settings both checked, GetTabletAppConfig returns at least the
        // common profile, which is why the result is dereferenced without a test.
        if (!((type >= 0x10 && type <= 0x1F) || type == kClassLargePenDisplay) || !device->GetTabletXMLData())
            continue;
        profile = GetTabletAppConfig(appPath, device);
        PushPenProfile(facade, device, *profile);
    }
    for (const RemoteTarget &remote : remotes)
        PushRemoteProfile(appPath, remote);
}

} // namespace quill::pages
