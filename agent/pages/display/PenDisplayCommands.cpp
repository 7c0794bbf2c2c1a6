/*
 * Carries out the pen-display page's actions on a device, by changing its record and passing
 * commands on. Decisions and value limits come from the pure functions in PenDisplayLogic; mapping
 * fields are read with readMapping and written with changeMapping. Picture commands and the sleep
 * time go through the device object, while rotation, calibration and screen area go through
 * MacDriverHandleClass. Where a change is both stored and sent, as in storeCalibration, the record
 * comes first because the sender reads it again.
 */
#include "agent/pages/display/PenDisplayCommands.h"

#include "agent/devicelink/CTablet.h"
#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/store/DialogPos.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "agent/store/TabletXMLData.h"
#include "platform/LogCategories.h"

#include <QtDebug>

#include <cstring>

namespace quill::pendisplay {

using devicelink::MacDriverHandleClass;

// Null for a null device, so one test of the result covers a missing device and a missing record
// alike.
tagTablet_XMLData *recordOf(CTablet *device)
{
    return device ? device->GetTabletXMLData() : nullptr;
}

// The 0 for a null device is neither a pen display nor a pen tablet type.
int deviceType(const CTablet *device)
{
    return device ? device->m_DeviceAttributes.TabletType : 0;
}

bool isFlipped(const CTablet *device)
{
    return device && device->m_nStatus5_9 == 1;
}

// The order of the list is kept; presetApplyCommands relies on it for its closing command.
void sendPictureCommands(CTablet *device, const QVector<PictureCommand> &commands)
{
    if (!device)
        return;
    for (const PictureCommand &c : commands)
        device->SetColorCommand(c.a, c.b, c.c, c.d, c.e, c.f);
}

void setDisplaySwitchFlag(CTablet *device, bool on)
{
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return;
    changeMapping(*record, [on](tagTabletConfig &, bool &screenActive) { screenActive = on; });
}

DisplaySwitchStep stepDisplaySwitch(CTablet *device)
{
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return {};
    DisplaySwitchState s;
    s.penDisplay = isPenDisplayType(deviceType(device));
    s.screenCount = CGlobalData::ScreenNum;
    s.ownScreen = device->m_nScreenIndex;
    s.hasRecord = true;
    // One snapshot supplies both kind and mask, so the step is worked out from values that belong
    // together.
    const tagMappingFields before = readMapping(*record);
    s.kind = before.config.ScreenId;
    s.mask = before.config.DisbleChangeScreen;
    const DisplaySwitchStep step = nextDisplaySwitch(s);
    const tagMappingFields after = changeMapping(*record, [&](tagTabletConfig &c, bool &screenActive) {
        // The kind is written for every device with a record, the flag only for a pen display; on
        // other devices the flag keeps its value.
        c.ScreenId = int16_t(step.kind);
        if (s.penDisplay)
            screenActive = step.flag;
    });
    if (!s.penDisplay || !step.send)
        return step;
    // Runs after the change, so the record already holds the new target when the work area is
    // computed.
    if (step.flag && after.config.PannelId <= 5)
        device->CaculateTeskWorkYellowArea();
    return step;
}

void sendScreenActive(CTablet *device, bool on)
{
    if (device)
        MacDriverHandleClass().sendChangeScreenActive(on, device->m_DeviceAttributes.vend_pid);
}

bool rotatePenDisplay(CTablet *device, int quarterTurns)
{
    tagTablet_XMLData *record = recordOf(device);
    // The length is bounded by the array, so a name that fills it without a terminator is not read
    // past its end.
    if (!record || strnlen(record->DisplayName, sizeof record->DisplayName) < 3)
        return false;
    // Brings any count, negative ones too, into 0..3: -1 becomes 3. rotationToSend expects that
    // range. On a flipped display a wanted 1 is then sent as 3.
    const int q = ((quarterTurns % 4) + 4) % 4;
    MacDriverHandleClass().SetTeskScreenRotate(rotationToSend(q, isFlipped(device)), false);
    if (!isPenDisplayType(deviceType(device)))
        return true;
    // The record keeps the orientation the screen has: the driver or the
    // desktop may refuse the turn, make it late or undo it, and the keys
    // (RotateDisableKey) and the page follow the screen, never the request.
    const QByteArray name(record->Name, int(strnlen(record->Name, sizeof record->Name)));
    const int shown = readMapping(*record).config.Orientation;
    if (device->m_nOwnScreen <= 0)
        qWarning("Rotation: no screen is %s's own; it is shown and kept at %d degrees", name.constData(), shown * 90);
    else
        qCInfo(lcAgent, "Rotation: %s asked to turn to %d degrees; shown at %d degrees until its screen has turned",
                name.constData(), q * 90, shown * 90);
    return device->m_nOwnScreen > 0;
}

// An unattached unit leaves the record unchanged, so no time is stored that was never sent.
// Position 3 stores and sends 90 minutes.
bool setSleepPosition(CTablet *device, int position)
{
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return false;
    tagDeviceInfo own;
    if (!device->FindDevice(own, record->MacAddr)) {
        qCDebug(lcAgent, "SleepTime: %s is not attached", record->MacAddr);
        return false;
    }
    const int minutes = sleepMinutesForPosition(position);
    device->SetSleepTime(short(minutes), own.mac);
    record->SleepTime = int16_t(minutes);
    return true;
}

// Without a record the result is a default CalibrationFactors; a stored factor outside 0..2 reads
// as 1.
CalibrationFactors recordCalibration(CTablet *device)
{
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return {};
    const tagTabletConfig c = readMapping(*record).config;
    return saneCalibrationFactors({c.fKX, c.fKY, c.fXLC, c.fYLC});
}

// The order counts: sendPenModes copies the record, so the factors must be in it before the call,
// and saving comes last.
void storeCalibration(CTablet *device, CalibrationFactors factors)
{
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return;
    factors = saneCalibrationFactors(factors);
    changeMapping(*record, [&](tagTabletConfig &c, bool &) {
        c.fKX = factors.kx;
        c.fKY = factors.ky;
        c.fXLC = factors.xlc;
        c.fYLC = factors.ylc;
    });
    sendPenModes(device);
    device->SavePreferencesConfig();
}

// The driver link writes into the record it is given: it gets a copy.
bool configCopy(CTablet *device, tagTabletConfig &copy)
{
    tagTablet_XMLData *record = recordOf(device);
    if (!record)
        return false;
    copy = readMapping(*record).config;
    return true;
}

// Puts the factors into a scratch copy only. A later sendPenModes therefore sends the record's own
// factors again, which takes back a trial calibration.
void sendCalibrationToDriver(CTablet *device, CalibrationFactors factors)
{
    tagTabletConfig scratch;
    if (!configCopy(device, scratch))
        return;
    factors = saneCalibrationFactors(factors);
    scratch.fKX = factors.kx;
    scratch.fKY = factors.ky;
    scratch.fXLC = factors.xlc;
    scratch.fYLC = factors.ylc;
    MacDriverHandleClass().sendTabletConfig(&scratch, device->m_DeviceAttributes.vend_pid);
}

void sendPenModes(CTablet *device)
{
    tagTabletConfig copy;
    if (configCopy(device, copy))
        MacDriverHandleClass().sendTabletConfig(&copy, device->m_DeviceAttributes.vend_pid);
}

void sendScreenArea(CTablet *device)
{
    tagTabletConfig copy;
    if (configCopy(device, copy))
        MacDriverHandleClass().SetChangeScreenArea(&copy, device->m_DeviceAttributes.vend_pid, copy.ScreenId);
}

bool displaySwitchKeyFileExists()
{
    return dialogpos::Exists();
}

// Writing and reading must use the same text form; the portable one does not vary with platform or
// language.
void storeDisplaySwitchKey(const QKeySequence &sequence)
{
    dialogpos::Write(QStringLiteral("hotkey"),
                     {{QStringLiteral("CustomKey"), sequence.toString(QKeySequence::PortableText)}});
}

QKeySequence loadDisplaySwitchKey()
{
    return QKeySequence::fromString(dialogpos::Read(QStringLiteral("hotkey"), QStringLiteral("CustomKey")).toString(),
                                    QKeySequence::PortableText);
}

} // namespace quill::pendisplay
