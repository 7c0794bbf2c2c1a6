// The device's part of the display mapping: its last mapping per number of
// screens and its custom work area in dialogpos.ini, the binding of a pen
// display to its screen, the pen display's work area and the work area
// drawn with two taps of the pen.

#include "agent/devicelink/CTablet.h"

#include "agent/functions/MyLrc.h"
#include "agent/store/DialogPos.h"
#include "agent/store/GlobalData.h"
#include "agent/store/MappingFields.h"
#include "common/DeviceTable.h"
#include "common/SanitizerLocks.h"
#include "platform/LogCategories.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>

namespace quill {

namespace {

// The length is bounded by the field size, so a char array filled to its last byte without a
// terminator is not read past its end.
QString fieldText(const char *field, size_t size)
{
    return QString::fromLatin1(field, int(strnlen(field, size)));
}

// The number of screens is part of the key, so each screen count keeps its own mapping: with two
// screens the letter X gives "2DeskScreenX".
QString screenKey(const char *letter)
{
    return QStringLiteral("%1DeskScreen%2").arg(CGlobalData::ScreenNum).arg(QLatin1String(letter));
}

// Runs on the worker thread: the caption window takes the request queued.
void ShowCaption(const QString &languageKey)
{
    // The global is read once into a local, so the pointer tested is the one used; without a
    // caption window nothing is shown.
    if (MyLrc *caption = CGlobalData::Show_Info)
        caption->EmitInfo(CGlobalData::LanguageText(languageKey));
}

} // namespace

QString CTablet::DialogPosPath()
{
    return dialogpos::Path();
}

// Without the file, a tablet part or a screen, the mapping stays as it is. The key must be the
// text under which SaveLastScreenMapping stored the group, that is, the device's MacAddr.
void CTablet::LoadLastScreemMapping(QString key)
{
    tagTablet_XMLData *tablet = m_pDevicesXMLData ? m_pDevicesXMLData->pTabletData.get() : nullptr;
    if (!dialogpos::Exists() || !tablet || CGlobalData::ScreenNum == 0)
        return;
    // All five values are read before changeMapping, so the change itself only assigns them.
    const int16_t x = int16_t(dialogpos::ReadInt(key, screenKey("X")));
    const int16_t y = int16_t(dialogpos::ReadInt(key, screenKey("Y")));
    const int16_t w = int16_t(dialogpos::ReadInt(key, screenKey("W")));
    const int16_t h = int16_t(dialogpos::ReadInt(key, screenKey("H")));
    const int16_t n = int16_t(dialogpos::ReadInt(key, screenKey("N")));
    changeMapping(*tablet, [&](tagTabletConfig &c, bool &) {
        c.SX = x;
        c.SY = y;
        c.SW = w;
        c.SH = h;
        c.ScreenId = n;
    });
}

// N alone is tested, because SaveLastScreenMapping writes it in the same call as the other four.
bool CTablet::HasLastScreenMapping(const QString &key)
{
    return CGlobalData::ScreenNum != 0 && dialogpos::Read(key, screenKey("N")).isValid();
}

void CTablet::SaveLastScreenMapping()
{
    const QString key = fieldText(m_DeviceInfo.MacAddr, sizeof m_DeviceInfo.MacAddr);
    tagTablet_XMLData *tablet = m_pDevicesXMLData ? m_pDevicesXMLData->pTabletData.get() : nullptr;
    if (!tablet || CGlobalData::ScreenNum == 0) {
        dialogpos::Write(key, {});
        return;
    }
    // A local copy of the settings is taken, so the five values written come from one reading of
    // the mapping.
    const tagTabletConfig c = readMapping(*tablet).config;
    dialogpos::Write(key, {{screenKey("X"), int(c.SX)},
                           {screenKey("Y"), int(c.SY)},
                           {screenKey("W"), int(c.SW)},
                           {screenKey("H"), int(c.SH)},
                           {screenKey("N"), int(c.ScreenId)}});
    if (c.SW > 6000)
        qCDebug(lcAgent, "SaveLastScreenMapping: %d", c.SW);
}

// The area is stored as passed, whatever the orientation; LoadCustomVirtualWorkArea does the
// scaling for a turned tablet.
void CTablet::SaveCustomVirtualWorkArea(float x, float y, float w, float h)
{
    const QString key = fieldText(m_DeviceAttributes.mac, sizeof m_DeviceAttributes.mac);
    if (!m_pDevicesXMLData || !m_pDevicesXMLData->pTabletData) {
        dialogpos::Write(key, {});
        return;
    }
    dialogpos::Write(key, {{QStringLiteral("PannelX"), x},
                           {QStringLiteral("PannelY"), y},
                           {QStringLiteral("PannelW"), w},
                           {QStringLiteral("PannelH"), h}});
}

// The early return leaves the four outputs untouched, and CaculateTeskWorkYellowArea relies on
// this to tell that nothing was read. Past that point they are overwritten, even when the result
// is false because all four are zero.
bool CTablet::LoadCustomVirtualWorkArea(float &x, float &y, float &w, float &h)
{
    tagTablet_XMLData *tablet = m_pDevicesXMLData ? m_pDevicesXMLData->pTabletData.get() : nullptr;
    if (!dialogpos::Exists() || !tablet)
        return false;
    const QString key = fieldText(m_DeviceAttributes.mac, sizeof m_DeviceAttributes.mac);
    x = dialogpos::ReadFloat(key, QStringLiteral("PannelX"));
    y = dialogpos::ReadFloat(key, QStringLiteral("PannelY"));
    w = dialogpos::ReadFloat(key, QStringLiteral("PannelW"));
    h = dialogpos::ReadFloat(key, QStringLiteral("PannelH"));
    const int orientation = readMapping(*tablet).config.Orientation;
    // On a turned tablet each value keeps its share of the side it lies along. With a 200 by 100
    // tablet, a stored x 20, y 10, w 80, h 30 becomes x 10, y 20, w 40, h 60: the width is 40
    // percent of its side before and after.
    if (orientation == 1 || orientation == 3) {
        const float W = m_DeviceAttributes.Width, H = m_DeviceAttributes.Height;
        // A zero side would make the divisions below give infinity or NaN, and the caller takes
        // NaN for an unread area.
        if (W == 0 || H == 0) {
            qWarning("LoadCustomVirtualWorkArea: %s has no size; the area is not turned", qPrintable(key));
        } else {
            w = w * H / W;
            h = h * W / H;
            x = x * H / W;
            y = y * W / H;
        }
    }
    return x != 0 || y != 0 || w != 0 || h != 0;
}

// Returns true when a screen has the pen display's name, even if another device holds it; both
// indices are then 0. They are set only when a free screen is found. The argument is not used.
bool CTablet::BindScreenIDWithScreenDevice(int)
{
    // Held until the return, so that finding a free screen and marking it bound is one step for
    // others that take this mutex.
    SanitizedLocker<QRecursiveMutex> locker(&CGlobalData::XMLMutex);
    m_nScreenIndex = 0;
    m_nOwnScreen = 0;
    tagTablet_XMLData *tablet = m_pDevicesXMLData ? m_pDevicesXMLData->pTabletData.get() : nullptr;
    // Entries are used from 1, so the highest usable index is one less than the array size.
    const int screens = std::min(CGlobalData::ScreenNum, kDisplayEntries - 1);
    if (tablet && isPenDisplayClass(uint8_t(m_DeviceAttributes.TabletType))) {
        const QByteArray own(tablet->DisplayName, int(strnlen(tablet->DisplayName, sizeof tablet->DisplayName)));
        bool matched = false;
        for (int i = 1; i <= screens; ++i) {
            tagDisplayContent &screen = CGlobalData::DisplayContentArray[i];
            const QByteArray name(screen.Name, int(strnlen(screen.Name, sizeof screen.Name)));
            qCDebug(lcAgent, "BindScreenIDWithScreenDevice %d %s %s", i, name.constData(), own.constData());
            if (name != own)
                continue;
            // Binding holds the slot number plus one, and 0 means unbound: slot 2 is stored as 3.
            // A screen also counts as free when its number is out of range or its slot is now
            // empty, so a removed device does not keep it.
            const int bound = screen.Binding - 1;
            const bool free = screen.Binding == 0 || bound < 0 || bound >= kUsedTabletSlots
                              || !CGlobalData::TabletArray[bound];
            if (free) {
                screen.Binding = int16_t(m_nIndex + 1);
                m_nScreenIndex = int16_t(i);
                m_nOwnScreen = int16_t(i);
                return true;
            }
            // The search goes on, since two screens may have the same name and the next one may be
            // free.
            matched = true;
        }
        if (matched)
            return true;
    }
    // A switch target beyond the present screens goes back to the first: 3 becomes 1 when two
    // screens are left.
    if (CGlobalData::ScreenNum < m_nSwitchScreen)
        m_nSwitchScreen = 1;
    if (CGlobalData::ScreenNum > 0 && m_nScreenIndex == 0)
        m_nScreenIndex = 1;
    return false;
}

void CTablet::CaculateTeskWorkYellowArea()
{
    tagTablet_XMLData *tablet = m_pDevicesXMLData ? m_pDevicesXMLData->pTabletData.get() : nullptr;
    if (!tablet)
        return;
    // The custom area comes from dialogpos.ini, read before the change: no
    // file is read under the mapping's lock.
    // It stays unread (NaN) without the file; the area then keeps its place.
    const float unread = std::numeric_limits<float>::quiet_NaN();
    float custom[4] = {unread, unread, unread, unread};
    // The mode is read again inside the change. If it became 5 in between, the custom values are
    // still NaN and are not applied.
    if (readMapping(*tablet).config.PannelId == 5)
        LoadCustomVirtualWorkArea(custom[0], custom[1], custom[2], custom[3]);
    const float width = m_DeviceAttributes.Width, height = m_DeviceAttributes.Height;
    changeMapping(*tablet, [&](tagTabletConfig &c, bool &) {
        const int mode = c.PannelId;
        // Modes 0, 1 and 2 take a quarter, half and three quarters of each side; other modes start
        // from a quarter.
        const float f = mode >= 0 && mode <= 2 ? 0.25f * float(mode + 1) : 0.25f;
        const bool turned = c.Orientation == 1 || c.Orientation == 3;
        const float D = turned ? height : width;
        const float E = turned ? width : height;
        c.TW = D * f;
        c.TH = E * f;
        switch (mode) {
        // Centred: for a 400 by 200 tablet, mode 1 gives a 200 by 100 area at 100, 50. Turned, it
        // is 100 by 200 at 50, 100.
        case 0: case 1: case 2:
            c.TX = (D - c.TW) / 2;
            c.TY = (E - c.TH) / 2;
            break;
        case 3:
            c.TX = 50;
            c.TY = E - c.TH - 50;
            break;
        case 4:
            c.TX = D - c.TW - 50;
            c.TY = E - c.TH - 50;
            break;
        case 5:
            if (!std::isnan(custom[0])) {
                c.TX = custom[0];
                c.TY = custom[1];
                c.TW = custom[2];
                c.TH = custom[3];
            }
            break;
        default:
            break;
        }
    });
}

void CTablet::setTskWorkAreaScroll(float x, float y)
{
    m_fWorkAreaScrollX = x;
    m_fWorkAreaScrollY = y;
}

void CTablet::StartAreaCapture()
{
    // The corner is cleared before the mode is switched on, so a thread that sees the new mode
    // does not find a corner from an earlier start.
    m_bAreaFirstCorner = false;
    m_bSetAreaMode = 1;
}

void CTablet::StopAreaCapture()
{
    m_bSetAreaMode = 0;
    m_bAreaFirstCorner = false;
}

// Called per pen record. The first matching tap stores a corner and returns; the second makes the
// rectangle, turns it to the tablet's orientation and emits SetAreaOk.
void CTablet::SetAreaAction(TabletDataEX &record)
{
    if (!(record.wFlags & 0x01) || record.bBtnMask != 1 || record.bBtnDown != 1)
        return;
    if (!m_bAreaFirstCorner) {
        m_bAreaFirstCorner = true;
        m_ptAreaStart = {record.nX, record.nY};
        ShowCaption(QStringLiteral("PreferMapping.TabeltHelpInfo2"));
        return;
    }
    ShowCaption(QStringLiteral("PreferMapping.TabeltHelpInfo3"));
    m_ptAreaEnd = {record.nX, record.nY};
    // A negative resolution counts as 0, since cast to unsigned it would become a huge divisor.
    const uint64_t ldpi = m_DeviceAttributes.LDPI > 0 ? uint64_t(m_DeviceAttributes.LDPI) : 0;
    if (ldpi == 0) {
        qWarning("SetAreaAction: %s has no resolution; no work area is made", m_DeviceAttributes.mac);
        return;
    }
    // The taps may come in any order. The 64-bit type keeps the multiplication by 100 from
    // overflowing 32-bit pen counts.
    const uint64_t left = std::min(m_ptAreaStart.x, m_ptAreaEnd.x), right = std::max(m_ptAreaStart.x, m_ptAreaEnd.x);
    const uint64_t top = std::min(m_ptAreaStart.y, m_ptAreaEnd.y), bottom = std::max(m_ptAreaStart.y, m_ptAreaEnd.y);
    const int64_t x = int64_t(left * 100 / ldpi);
    const int64_t y = int64_t(top * 100 / ldpi);
    // The added 100 is one count, so both end positions are included. At 5080 LDPI, taps at 5080
    // and 15240 give x 100 and w 200; two taps at the same x would give 0, which is raised to 1.
    const int64_t w = std::max<int64_t>(1, int64_t(((right - left) * 100 + 100) / ldpi));
    const int64_t h = int64_t(((bottom - top) * 100 + 100) / ldpi);
    tagTablet_XMLData *tablet = m_pDevicesXMLData ? m_pDevicesXMLData->pTabletData.get() : nullptr;
    if (!tablet)
        return;
    const int64_t W = m_DeviceAttributes.Width, H = m_DeviceAttributes.Height;
    int64_t out[4] = {x, y, w, h};
    // With W 200, H 100 and an area of x 20, y 10, w 80, h 30, orientation 1 gives 60, 20, 30, 80,
    // orientation 2 gives 100, 60, 80, 30, and orientation 3 gives 10, 100, 30, 80.
    switch (readMapping(*tablet).config.Orientation) {
    case 1: out[0] = H - y - h; out[1] = x; out[2] = h; out[3] = w; break;
    case 2: out[0] = W - x - w; out[1] = H - y - h; break;
    case 3: out[0] = y; out[1] = W - x - w; out[2] = h; out[3] = w; break;
    default: break;
    }
    qCDebug(lcAgent, "SetAreaAction %lld %lld %lld %lld", static_cast<long long>(out[0]), static_cast<long long>(out[1]),
           static_cast<long long>(out[2]), static_cast<long long>(out[3]));
    emit SetAreaOk(short(out[0]), short(out[1]), short(out[2]), short(out[3]));
    // A finished area ends the capture by itself, without StopAreaCapture.
    m_bAreaFirstCorner = false;
    m_bSetAreaMode = 0;
}

} // namespace quill
