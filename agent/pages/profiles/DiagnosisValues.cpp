/*
 * Turns device records into the texts and flags the diagnostic window shows, without touching a
 * widget. applyRecord handles live reports and carries button, key and dial sums from one to the
 * next in the caller's LiveState, so reports must be passed in the order they arrive. The other
 * functions work from the tablet slots or from their arguments: productNames gives the choices,
 * and deviceDetails finds the first slot with the chosen name and fills in what its device class
 * offers.
 */
#include "agent/pages/profiles/DiagnosisValues.h"

#include "agent/devicelink/CTablet.h"
#include "agent/pages/profiles/PairingTexts.h"
#include "agent/store/GlobalData.h"
#include "agent/widgets/LanguageText.h"
#include "common/DeviceTable.h"

#include <algorithm>
#include <cstring>

namespace quill::diagnosis {

namespace {

QString field(const char *text, size_t size)
{
    // strnlen stops at the array's end, so a field filled to its last byte without a terminator is
    // still read within bounds.
    return QString::fromLatin1(text, int(strnlen(text, size)));
}

// The pen tablets' model names by type code; the other tablet codes have none.
QString tabletModelKey(uint8_t type)
{
    switch (type) {
    case 0x10:
    case 0x13: return QStringLiteral("Common.PenTabletTarn");
    case 0x11:
    case 0x14: return QStringLiteral("Common.PenTabletBrisk");
    case 0x12:
    case 0x15: return QStringLiteral("Common.PenTabletVale");
    default: return QString();
    }
}

} // namespace

LiveView applyRecord(LiveState &state, const tagMultiDriverData &r, const QString &penWord, const QString &eraserWord)
{
    LiveView v;
    if (r.wFlags & 0x1) {
        v.pen = true;
        if (r.bStatus == 0xC0) {
            v.proximity = QStringLiteral("Out");
            // Leaving range drops the button sum, so a release missed while the pen was away
            // cannot leave a button counted as held.
            state.penButtons = 0;
        } else {
            v.proximity = QStringLiteral("In");
        }
        v.x = QString::number(r.fScreenX, 'f', 2);
        v.y = QString::number(r.fScreenY, 'f', 2);
        v.pressure = QString::number(uint16_t(r.nPressure));
        v.tiltX = QString::number(int(r.cTiltX));
        v.tiltY = QString::number(int(r.cTiltY));
        // The sum adds masks on press and subtracts them on release: 1 down and 2 down show 3,
        // then 2 up shows 1. A release without its press stops at 0.
        if (r.bBtnMask != 0)
            state.penButtons = r.bBtnDown ? state.penButtons + r.bBtnMask : std::max(0, state.penButtons - r.bBtnMask);
        v.penButtons = QString::number(state.penButtons);
        v.penStatus = r.bEraser ? eraserWord : penWord;
    }
    if (r.wFlags & 0x4) {
        v.dial = true;
        const int64_t direction = r.nRingDir;
        // Steps the same way add up and a turn back starts afresh: from +3 a step of 1 gives +4,
        // then a step of -1 gives -1, not +3. Zero counts as the positive side.
        if ((direction >= 0) == (state.dialCount >= 0))
            state.dialCount += direction;
        else
            state.dialCount = direction;
        v.dialText = (state.dialCount > 0 ? QStringLiteral("+") : QString()) + QString::number(state.dialCount);
    } else {
        // A report without a dial part ends the run, so the next step counts from zero.
        state.dialCount = 0;
    }
    if ((r.wFlags & 0x2) && r.nKeyIndex >= 0) {
        // The index is raised by one so that key 0 counts too: keys 0 and 2 held show 1 + 3 = 4,
        // and releasing key 2 leaves 1.
        const int step = r.nKeyIndex + 1;
        state.keys = r.bKeyDown ? state.keys + step : std::max(0, state.keys - step);
        v.keysChanged = true;
        v.keysText = QString::number(state.keys);
    }
    return v;
}

QString productName(const CTablet &device)
{
    return field(device.m_DeviceAttributes.ProductName, sizeof device.m_DeviceAttributes.ProductName);
}

QStringList productNames()
{
    QStringList names;
    for (int i = 0; i < kUsedTabletSlots; ++i) {
        const CTablet *device = CGlobalData::TabletArray[i];
        if (!device)
            continue;
        const QString name = productName(*device);
        // Devices with the same name give one entry, in the order of their slots; deviceDetails
        // then takes the first of them.
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

QString pairedLine(const tagDeviceInfo &entry, const QString &tabletWord, const QString &remoteWord)
{
    if (!entry.bPair)
        return QString();
    QString name;
    // The high half of the type code marks a tablet, so 0x13 matches and gets its model name. A
    // tablet code without a model, or a model without a translation, falls back to the general
    // word; a type that is neither tablet nor remote gives no line.
    if ((entry.DevType & 0xF0) == 0x10) {
        const QString key = tabletModelKey(entry.DevType);
        name = key.isEmpty() ? QString() : languageText(key);
        if (name.isEmpty())
            name = tabletWord;
    } else if (isRemoteClass(entry.DevType)) {
        name = remoteWord;
    } else {
        return QString();
    }
    return name + QLatin1Char('#') + pairing::shownAddress(entry.MacAddr, sizeof entry.MacAddr);
}

long long firmwareDate(const QString &text)
{
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok, 10);
    // Anything but a plain whole number, such as an empty text or one with dashes, becomes 0. That
    // lies below the limit in hasLowLagMode, so an unreadable text hides the switch.
    return ok ? value : 0;
}

bool hasLowLagMode(int typeCode, const QString &firmwareDateText)
{
    return typeCode == kClassSmallPenDisplay && firmwareDate(firmwareDateText) >= 20240509;
}

Details deviceDetails(const QString &productName, const QString &tabletWord, const QString &remoteWord)
{
    Details d;
    for (int i = 0; i < kUsedTabletSlots && !d.found; ++i) {
        const CTablet *device = CGlobalData::TabletArray[i];
        if (!device)
            continue;
        const tagDeviceAttributes &a = device->m_DeviceAttributes;
        if (field(a.ProductName, sizeof a.ProductName) != productName)
            continue;
        d.found = true;
        d.slot = i;
        d.pid = field(a.Pid, sizeof a.Pid);
        d.firmware = field(a.ICVersion, sizeof a.ICVersion) + QLatin1Char(' ') + field(a.ICData, sizeof a.ICData);
        const int type = a.TabletType;
        if (type == kClassDongle) {
            d.pairedRows = true;
            d.line1 = pairedLine(a.tagDonglePairInfo[0], tabletWord, remoteWord);
            d.line2 = pairedLine(a.tagDonglePairInfo[1], tabletWord, remoteWord);
        } else if (type == kClassLargePenDisplay) {
            d.penDisplay = true;
            d.model = field(reinterpret_cast<const char *>(device->m_InfoBlock3), sizeof device->m_InfoBlock3);
            d.powerOn = field(device->m_szTimeText, sizeof device->m_szTimeText);
            static const char *const kConnections[] = {"HDMI", "DP", "Type-C"};
            // The value counts from 1, the table from 0: 2 gives "DP". Other values leave the text
            // empty, and the window then does not write it.
            if (device->m_nInfo6 >= 1 && device->m_nInfo6 <= 3)
                d.connection = QLatin1String(kConnections[device->m_nInfo6 - 1]);
        }
        const QString date = field(device->m_szColorCmdReply, sizeof device->m_szColorCmdReply);
        // The date is taken from the display's colour-command reply, not from the firmware text
        // shown in the window, so the row depends on that reply having arrived.
        d.lowLagRow = hasLowLagMode(type, date);
        d.lowLagChecked = device->m_nStatus5_9 == 1;
    }
    return d;
}

QString keyboardName(int index)
{
    const QStringList names =
        QStringLiteral("English,Chinese Simplified,Chinese Traditional ,French,German,Italian,Japanese,Korean,Polish,"
                       "Russian,Spanish")
            .split(QLatin1Char(','));
    // The list holds eleven names, 0 to 10; a name added to it needs this bound raised too.
    return index >= 0 && index <= 10 ? names[index] : QString();
}

bool driverInstallRowShown(const QString &driverText)
{
    // indexOf gives -1 for a missing "KV" and 0 for one at the start, and both show the row; only
    // a "KV" further in hides it.
    return driverText.indexOf(QLatin1String("KV")) <= 0;
}

} // namespace quill::diagnosis
