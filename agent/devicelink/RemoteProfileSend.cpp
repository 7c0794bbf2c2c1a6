/*
 * Puts a remote's profile into force by sending its ring colour, dial speed and key labels in
 * turn, and picks which profile applies to an application.
 */
#include "agent/devicelink/RemoteProfileSend.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/DevicePause.h"
#include "agent/store/GlobalData.h"

#include <QMutexLocker>

namespace quill::devicelink {

void SendRemoteProfile(CTablet *device, tagRemote_XMLData &record, tagRemoteAppConfigNode *profile)
{
    if (!device || !profile)
        return;
    device->m_pRemoteAppConfig = profile;
    tagRingNode ring;
    {
        QMutexLocker lock(&CGlobalData::RemoteMutex);
        // Dial modes count from 1. The copy ends the lock before the pauses below.
        ring = profile->Rings[remotestate::DialMode(*profile) - 1];
    }
    const tagRingColour colour = ringColour(ring.color, ring.colorbright);
    device->SetColor(colour.r, colour.g, colour.b, record.mac);
    sleeper().sleepUs(kRemoteProfileGapUs);
    device->SetRemoteLRSpeed(uint8_t(ring.speed), record.mac);
    sleeper().sleepUs(kRemoteProfileGapUs);
    device->UpdateRemoteOLED(profile, record.mac);
}

tagRemoteAppConfigNode *RemoteProfileFor(tagRemote_XMLData &record, const QString &appPath)
{
    // A null entry falls back too. The raw pointer holds no share of the profile.
    if (const RemoteProfilePtr own = record.AppConfigs.value(appPath))
        return own.get();
    return &record.CommonAppConfig;
}

} // namespace quill::devicelink
