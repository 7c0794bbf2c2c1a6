#pragma once
// The fixed-size records that the agent and the driver exchange as command
// payloads and replies. Each record is a plain struct for the code and one
// little-endian byte layout on the wire; encode and decode are the only
// places that know the layout.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quill {

// Every byte a sender does not fill travels as zero, and a receiver that gets
// fewer bytes than a record's size reads the missing ones as zero; more are cut.
template <size_t N>
std::array<uint8_t, N> fixedRecord(const uint8_t *data, size_t length)
{
    std::array<uint8_t, N> out{};
    for (size_t i = 0; i < N && i < length && data; ++i)
        out[i] = data[i];
    return out;
}

// Selector values up to this one are list positions; larger ones are handles.
constexpr int64_t kLastListPosition = 10;

// One pairing slot or device summary (32 bytes).
struct tagDeviceInfo
{
    static constexpr size_t kSize = 32;
    bool bPair = false;
    bool bConnect = false;
    uint8_t DevType = 0;
    uint8_t KeyNum = 0;
    uint8_t RingNum = 0;
    char MacAddr[14] = {};
    uint8_t mac[6] = {};
    int32_t nPid = 0;
};
using DeviceInfoBytes = std::array<uint8_t, tagDeviceInfo::kSize>;

// The identity of one device, the reply of 'tbF6' (840 bytes).
struct tagDeviceAttributes
{
    static constexpr size_t kSize = 840;
    char mac[14] = {};
    char DevicePath[256] = {};
    char Pid[9] = {};
    char Manufacturer[56] = {};
    char ProductName[56] = {};
    char ConfigName[56] = {};
    char TitleName[56] = {};
    char ICVersion[56] = {};
    char SerialNumber[56] = {};
    char ICData[56] = {};
    int16_t TabletType = 0;
    uint32_t MaxX = 0;
    uint32_t MaxY = 0;
    int16_t LDPI = 0;
    int16_t Width = 0;  // hundredths of an inch
    int16_t Height = 0;
    uint32_t MaxPressure = 0;
    uint8_t DeviceType[56] = {}; // byte 1 is the device class code
    uint8_t Version[8] = {};
    int16_t TabletLightValue = 0;
    int16_t WheelLightValue = 0;
    tagDeviceInfo tagDonglePairInfo[2];
    int16_t vend_vid = 0;
    int16_t vend_pid = 0;
    uint8_t origin_mac[6] = {};

    uint8_t classCode() const { return DeviceType[1]; }
    // Sets MaxX and MaxY and the sizes in hundredths of an inch derived from
    // them and LDPI (unsigned 32-bit arithmetic; 0 when MaxX or LDPI is 0).
    void setTabletSize(uint32_t maxX, uint32_t maxY);
};
using DeviceAttributesBytes = std::array<uint8_t, tagDeviceAttributes::kSize>;

// A 32-byte device report the agent hands to the driver for one device
// (64 bytes).
struct tagPenTabletColor
{
    static constexpr size_t kSize = 64;
    static constexpr size_t kReportSize = 32;
    int64_t selector = 0;
    int32_t productId = 0; // compared as a whole with the device's 16-bit id
    char deviceKey[14] = {};
    uint8_t report[kReportSize] = {};
};
using PenTabletColorBytes = std::array<uint8_t, tagPenTabletColor::kSize>;

// The payload of the commands with small arguments (24 bytes).
struct ControlRecord
{
    static constexpr size_t kSize = 24;
    int64_t selector = 0;
    int32_t first = 0;
    int32_t second = 0;
    int32_t third = 0;
};
using ControlRecordBytes = std::array<uint8_t, ControlRecord::kSize>;

// The light values a device was last sent (24 bytes).
struct TABLETLEDCONTROL
{
    static constexpr size_t kSize = 24;
    int32_t light2 = 0;
    int32_t light1 = 0;
};
using LedControlBytes = std::array<uint8_t, TABLETLEDCONTROL::kSize>;

// A key or key combination for a device's key player (144 bytes).
struct KeyRecord
{
    static constexpr size_t kSize = 144;
    static constexpr size_t kKeyCount = 10;
    int64_t selector = 0;
    uint16_t pressed = 0; // 1 key down, 0 key up
    uint16_t kind = 0;    // 2 plays the keys; other values only store them
    int64_t keyCodes[kKeyCount] = {};
};
using KeyRecordBytes = std::array<uint8_t, KeyRecord::kSize>;

DeviceInfoBytes encode(const tagDeviceInfo &record);
tagDeviceInfo decodeDeviceInfo(const DeviceInfoBytes &bytes);

DeviceAttributesBytes encode(const tagDeviceAttributes &record);
tagDeviceAttributes decodeDeviceAttributes(const DeviceAttributesBytes &bytes);

PenTabletColorBytes encode(const tagPenTabletColor &record);
tagPenTabletColor decodePenTabletColor(const PenTabletColorBytes &bytes);

ControlRecordBytes encode(const ControlRecord &record);
ControlRecord decodeControlRecord(const ControlRecordBytes &bytes);

LedControlBytes encode(const TABLETLEDCONTROL &record);
TABLETLEDCONTROL decodeLedControl(const LedControlBytes &bytes);

KeyRecordBytes encode(const KeyRecord &record);
KeyRecord decodeKeyRecord(const KeyRecordBytes &bytes);

} // namespace quill
