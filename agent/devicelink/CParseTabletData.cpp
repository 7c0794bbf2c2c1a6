/*
 * Decodes one raw input report into a TabletDataEX record, with wFlags telling which parts hold
 * news: 0x01 pen, 0x08 pen buttons, 0x02 keys, 0x04 ring, 0x10 a reply, 0x80 not understood.
 * ParseData picks the branch from the first two bytes and passes key bytes to ChangeDataToKeyState
 * and pen reports to ParsePen. Both compare with the state kept from the previous report and then
 * replace it. Fields without their flag may still hold values from an earlier use of the record.
 */
#include "agent/devicelink/CParseTabletData.h"
#include "platform/LogCategories.h"

#include <QtGlobal>

#include <cstring>

namespace quill {

namespace {

// ParseData cuts longer reports to this length, so putDeviceKey treats them as full ones too.
constexpr int kFullReport = 32;
constexpr int kKeyCount = 20;

// The byte at `i`, or 0 for one the report does not have.
inline uint8_t at(const uint8_t *report, int length, int i)
{
    return i < length ? report[i] : 0;
}

// Writes 'M' and twelve lower-case hex digits from bytes 12 to 17, so 0xA4 becomes "a4". A short
// report leaves DevKey as it was.
inline void putDeviceKey(const uint8_t *report, int length, TabletDataEX *out)
{
    if (length != kFullReport)
        return;
    static const char digits[] = "0123456789abcdef";
    out->DevKey[0] = 'M';
    for (int i = 0; i < 6; ++i) {
        out->DevKey[1 + 2 * i] = digits[report[12 + i] >> 4];
        out->DevKey[2 + 2 * i] = digits[report[12 + i] & 0x0F];
    }
    out->DevKey[13] = 0;
}

} // namespace

// True for every report with a key down, changed or not, and once more for the first report with
// all keys up. Further all-up reports give false, though keys is overwritten even then.
bool CParseTabletData::ChangeDataToKeyState(const uint8_t *report, int count, tagDevKeyData &keys)
{
    keys = tagDevKeyData{};
    std::memcpy(keys.PreKey, m_KeyState, sizeof keys.PreKey);
    // The key bits as one word, and only those set visited: every remote
    // report passes here.
    uint32_t down = 0;
    // Twenty keys need only three bytes, so later ones are ignored, and the mask drops the top
    // four bits of the third. Bytes 01 00 08 set bits 0 and 19, hence CurKey[0] and CurKey[19].
    for (int b = 0; b < count && b * 8 < kKeyCount; ++b)
        down |= uint32_t(report[b]) << (8 * b);
    down &= (1u << kKeyCount) - 1;
    const bool anyDown = down != 0;
    // Each pass clears the lowest set bit. The loop ends at zero, for which __builtin_ctz is
    // undefined, and uses up the word, which is why anyDown is taken before it.
    for (; down; down &= down - 1)
        keys.CurKey[__builtin_ctz(down)] = 1;
    if (anyDown) {
        m_bKeyDown = 1;
        std::memcpy(m_KeyState, keys.CurKey, sizeof m_KeyState);
        return true;
    }
    if (m_bKeyDown) {
        m_bKeyDown = 0;
        std::memcpy(m_KeyState, keys.CurKey, sizeof m_KeyState);
        return true;
    }
    return false;
}

bool CParseTabletData::ParseData(const uint8_t *report, int length, TabletDataEX *out)
{
    if (!out)
        return false;
    out->wFlags = 0;
    // With length 0 each byte reads as 0, so a null or empty report falls through to the 0x80
    // mark.
    if (!report || length < 1)
        length = 0;
    if (length > kFullReport)
        length = kFullReport;
    const uint8_t id = at(report, length, 0);
    const uint8_t status = at(report, length, 1);

    // Tested before the status, because under this id byte 1 already holds keys.
    if (id == 0x06) {
        uint8_t keys[4] = {at(report, length, 1), at(report, length, 2), at(report, length, 3), at(report, length, 4)};
        if (ChangeDataToKeyState(keys, 4, out->KeyData))
            out->wFlags |= 0x02;
        return true;
    }
    if (status == 0xF0) {
        uint8_t keys[5];
        for (int i = 0; i < 5; ++i)
            keys[i] = at(report, length, 2 + i);
        if (ChangeDataToKeyState(keys, 5, out->KeyData))
            out->wFlags |= 0x02;
        int16_t ring = -1, dir = 0;
        switch (at(report, length, 7)) {
        case 0x01: ring = 0; dir = 1; break;
        case 0x02: case 0xFF: ring = 0; dir = -1; break;
        case 0x04: case 0x10: ring = 1; dir = 1; break;
        case 0x08: case 0x20: ring = 1; dir = -1; break;
        default: break;
        }
        if (ring >= 0) {
            out->wFlags |= 0x04;
            out->nRingIndex = ring;
            out->nRingDir = dir;
        }
        putDeviceKey(report, length, out);
        return true;
    }
    // The mask takes statuses such as 0xA0 but not 0xB1 or 0xF2, whose bits 4 and 5 are both set.
    // 0xC0 has neither, so it is named on its own.
    if (status == 0xC0 || (status & 0x30) == 0x20) {
        ParsePen(report, length, out);
        return true;
    }
    if (status == 0xB1 || status == 0xB4 || status == 0xF2) {
        const uint8_t b2 = at(report, length, 2), b3 = at(report, length, 3), b4 = at(report, length, 4);
        uint16_t kind = 0;
        int16_t v1 = 0, v2 = 0;
        const char *what = nullptr;
        if (status == 0xB1 && b2 == 0x0A && b3 == 0) {
            kind = 16; v1 = b4; v2 = b3; what = "OLED get Value:";
        } else if (status == 0xB4 && b2 == 0x08) {
            kind = 1; v1 = b4; v2 = b3; what = "Sleep get Value:";
        } else if (status == 0xF2 && b2 != 0) {
            kind = 8; v1 = b3; v2 = b4; what = "Battery get Value:";
        }
        // A status from this group without a matching second byte still returns true, with wFlags
        // left at 0.
        if (what) {
            out->wFlags |= 0x10;
            out->nReplyKind = kind;
            out->nReplyValue1 = v1;
            out->nReplyValue2 = v2;
            putDeviceKey(report, length, out);
            qCDebug(lcAgent, "%s %d %d", what, v1, v2);
        }
        return true;
    }
    if (status == 0xB5)
        return true;
    out->wFlags = 0x80;
    return true;
}

void CParseTabletData::ParsePen(const uint8_t *report, int length, TabletDataEX *out)
{
    const uint8_t s = at(report, length, 1);
    bool buttonFields = true;
    bool anyDown = false;
    for (int i = 0; i < 4; ++i)
        anyDown = anyDown || (s >> i & 1);
    if (anyDown) {
        m_bPenBtnDown = 1;
    } else if (!m_bPenBtnDown) {
        out->wFlags = 0x01;
        buttonFields = false;
    } else {
        m_bPenBtnDown = 0;
    }
    if (buttonFields) {
        uint8_t old[4];
        std::memcpy(old, m_PenBtnState, sizeof old);
        for (int i = 0; i < 4; ++i)
            m_PenBtnState[i] = s >> i & 1;
        out->bBtnMask = 0;
        bool released = false;
        for (int i = 0; i < 4; ++i) {
            if (old[i] == 1 && m_PenBtnState[i] == 0) {
                out->bBtnMask |= uint8_t(1 << i);
                out->bBtnDown = 0;
                released = true;
            }
        }
        for (int i = 0; i < 4; ++i) {
            // Going from button 0 to button 1 (low bits 0x1, then 0x2) first gives mask 0x01 with
            // bBtnDown 0. Bit 1 is stored as up, so the next report with 0x2 gives mask 0x02 with
            // bBtnDown 1.
            if (old[i] == 0 && m_PenBtnState[i] == 1) {
                // One record never carries presses and releases together:
                // the press is reported by the next pen report.
                if (released) {
                    m_PenBtnState[i] = 0;
                } else {
                    out->bBtnMask |= uint8_t(1 << i);
                    out->bBtnDown = 1;
                }
            }
        }
        out->wFlags = 0x09;
    }
    out->nX = uint32_t(at(report, length, 2)) | uint32_t(at(report, length, 3)) << 8;
    out->nY = uint32_t(at(report, length, 4)) | uint32_t(at(report, length, 5)) << 8;
    out->nPressure = uint32_t(at(report, length, 6)) | uint32_t(at(report, length, 7)) << 8;
    // Bytes 10 and 11 extend the coordinates to 24 bits: bytes 2, 3 and 10 of 34 12 01 give nX
    // 0x011234.
    if (length >= 18) {
        out->nX |= uint32_t(report[10]) << 16;
        out->nY |= uint32_t(report[11]) << 16;
    }
    out->cTiltX = 0;
    out->cTiltY = 0;
    out->bStatus = s;
    if (length >= 10) {
        out->cTiltX = report[8];
        out->cTiltY = report[9];
    }
    putDeviceKey(report, length, out);
}

} // namespace quill
