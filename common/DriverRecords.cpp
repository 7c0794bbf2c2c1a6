/*
 * Converts each record between its struct and a fixed-size byte array, field by field at named
 * offsets, so the layout does not depend on how the compiler pads the structs. Every encoder
 * starts from a zeroed array and writes only the named fields, which leaves padding and reserved
 * bytes zero; the decoders skip those bytes. Encoder and decoder of a record share one set of
 * offsets, so a field added or moved must change in the offsets, in both functions and in the
 * asserts together. The pairing slots inside the device identity reuse the helpers of the
 * standalone pairing record.
 */
#include "common/DriverRecords.h"

#include "common/Bytes.h"

#include <cstring>

namespace quill {

namespace {

// Byte layouts. Each offset follows from the previous field and its width;
// the asserts keep the tables honest against the record sizes.
namespace info {
// The five one-byte fields end at 5, the text at 19 and the binary address at 25; three bytes of
// padding bring the 32-bit id to 28, a multiple of four.
constexpr size_t bPair = 0, bConnect = 1, DevType = 2, KeyNum = 3, RingNum = 4;
constexpr size_t MacAddr = 5, mac = 19, nPid = 28;
static_assert(mac == MacAddr + 14, "MacAddr is 14 bytes");
static_assert(nPid == mac + 6 + 3, "three padding bytes after mac");
static_assert(nPid + 4 == tagDeviceInfo::kSize, "tagDeviceInfo is 32 bytes");
} // namespace info

namespace attr {
// The text fields have odd lengths in places, so padding restores alignment before the numbers:
// ICData ends at 671 and TabletType starts at 672, and Height ends at 690 while MaxPressure starts
// at 692.
constexpr size_t mac = 0, DevicePath = 14, Pid = 270, Manufacturer = 279, ProductName = 335;
constexpr size_t ConfigName = 391, TitleName = 447, ICVersion = 503, SerialNumber = 559, ICData = 615;
constexpr size_t TabletType = 672, MaxX = 676, MaxY = 680, LDPI = 684, Width = 686, Height = 688;
constexpr size_t MaxPressure = 692, DeviceType = 696, Version = 752, TabletLightValue = 760;
constexpr size_t WheelLightValue = 762, tagDonglePairInfo = 764, vend_vid = 828, vend_pid = 830;
// Two bytes remain after this field: 832 + 6 + 2 makes 840.
constexpr size_t origin_mac = 832;
constexpr size_t text = 56;
static_assert(DevicePath == mac + 14, "");
static_assert(Pid == DevicePath + 256, "");
static_assert(Manufacturer == Pid + 9, "");
static_assert(ProductName == Manufacturer + text && ConfigName == ProductName + text, "");
static_assert(TitleName == ConfigName + text && ICVersion == TitleName + text, "");
static_assert(SerialNumber == ICVersion + text && ICData == SerialNumber + text, "");
static_assert(TabletType == ICData + text + 1, "one padding byte before TabletType");
static_assert(MaxX == TabletType + 2 + 2, "two padding bytes before MaxX");
static_assert(MaxY == MaxX + 4 && LDPI == MaxY + 4 && Width == LDPI + 2 && Height == Width + 2, "");
static_assert(MaxPressure == Height + 2 + 2, "two padding bytes before MaxPressure");
static_assert(DeviceType == MaxPressure + 4 && Version == DeviceType + 56, "");
static_assert(TabletLightValue == Version + 8 && WheelLightValue == TabletLightValue + 2, "");
static_assert(tagDonglePairInfo == WheelLightValue + 2, "");
static_assert(vend_vid == tagDonglePairInfo + 2 * tagDeviceInfo::kSize, "");
static_assert(vend_pid == vend_vid + 2 && origin_mac == vend_pid + 2, "");
static_assert(origin_mac + 6 + 2 == tagDeviceAttributes::kSize, "tagDeviceAttributes is 840 bytes");
} // namespace attr

namespace color {
// The report starts at 26 and ends at 58, so the last six bytes of the record carry nothing.
constexpr size_t selector = 0, productId = 8, deviceKey = 12, report = 26;
static_assert(productId == selector + 8 && deviceKey == productId + 4, "");
static_assert(report == deviceKey + 14, "");
static_assert(report + tagPenTabletColor::kReportSize + 6 == tagPenTabletColor::kSize, "64 bytes");
} // namespace color

namespace control {
// The three arguments end at 20; the four bytes after them round the record up to a multiple of
// eight.
constexpr size_t selector = 0, first = 8, second = 12, third = 16;
static_assert(third + 4 + 4 == ControlRecord::kSize, "24 bytes");
} // namespace control

namespace led {
// The first twelve bytes have no field here and travel as zero. The second light comes before the
// first on the wire.
constexpr size_t light2 = 12, light1 = 16;
static_assert(light1 == light2 + 4 && light1 + 4 + 4 == TABLETLEDCONTROL::kSize, "24 bytes");
} // namespace led

namespace key {
// Four reserved bytes follow kind, at 12 to 15, so that the 64-bit key codes begin on a multiple
// of eight. Ten codes fill 16 to 95, and the remaining 48 bytes stay zero.
constexpr size_t selector = 0, pressed = 8, kind = 10, keyCodes = 16;
static_assert(kind == pressed + 2 && keyCodes == kind + 2 + 4, "");
static_assert(keyCodes + 8 * KeyRecord::kKeyCount + 48 == KeyRecord::kSize, "144 bytes");
} // namespace key

// N is deduced from the field's array type, so the copy is exactly as long as the field and
// passing a plain pointer does not compile. Text is copied whole, including whatever follows its
// terminator. Changing an array's length in the struct therefore changes the bytes written, and
// the offsets must follow.
template <size_t N>
void putBytes(uint8_t *dst, const char (&src)[N])
{
    std::memcpy(dst, src, N);
}

template <size_t N>
void putBytes(uint8_t *dst, const uint8_t (&src)[N])
{
    std::memcpy(dst, src, N);
}

// The source is a bare pointer, so its bounds are not checked here; the offsets and the fixed
// array size taken by the callers keep the read inside the record.
template <size_t N>
void getBytes(char (&dst)[N], const uint8_t *src)
{
    std::memcpy(dst, src, N);
}

template <size_t N>
void getBytes(uint8_t (&dst)[N], const uint8_t *src)
{
    std::memcpy(dst, src, N);
}

// Takes a pointer rather than an array so that it can also write into the middle of a larger
// record. The destination must have 32 bytes, already zeroed, because the padding is not written
// here.
void encodeInfoAt(uint8_t *b, const tagDeviceInfo &r)
{
    b[info::bPair] = r.bPair ? 1 : 0;
    b[info::bConnect] = r.bConnect ? 1 : 0;
    b[info::DevType] = r.DevType;
    b[info::KeyNum] = r.KeyNum;
    b[info::RingNum] = r.RingNum;
    putBytes(b + info::MacAddr, r.MacAddr);
    putBytes(b + info::mac, r.mac);
    putLE<int32_t>(b + info::nPid, r.nPid);
}

tagDeviceInfo decodeInfoAt(const uint8_t *b)
{
    tagDeviceInfo r;
    // Any nonzero byte reads as true, while the encoder writes only 0 or 1; a received 2 is thus
    // sent on as 1.
    r.bPair = b[info::bPair] != 0;
    r.bConnect = b[info::bConnect] != 0;
    r.DevType = b[info::DevType];
    r.KeyNum = b[info::KeyNum];
    r.RingNum = b[info::RingNum];
    getBytes(r.MacAddr, b + info::MacAddr);
    getBytes(r.mac, b + info::mac);
    r.nPid = getLE<int32_t>(b + info::nPid);
    return r;
}

} // namespace

// LDPI must be set before this call, because the derived sizes are computed once and do not follow
// a later change of it.
void tagDeviceAttributes::setTabletSize(uint32_t maxX, uint32_t maxY)
{
    MaxX = maxX;
    MaxY = maxY;
    // LDPI is stored signed; going through uint16_t keeps a value above 32767 from being
    // sign-extended into a huge divisor.
    uint32_t dpi = static_cast<uint16_t>(LDPI);
    // Guards the division, and treats a missing width as no size at all: Height becomes 0 too,
    // even when maxY is not 0. MaxX and MaxY keep the values just stored.
    if (MaxX == 0 || dpi == 0) {
        Width = 0;
        Height = 0;
        return;
    }
    // Multiplying before dividing keeps the hundredths. With MaxX 105000 and LDPI 5080 this gives
    // 10500000 / 5080 = 2066, or 20.66 inches; dividing first would give 2000. The fraction is
    // dropped, not rounded.
    Width = static_cast<int16_t>(MaxX * 100u / dpi);
    Height = static_cast<int16_t>(MaxY * 100u / dpi);
}

DeviceInfoBytes encode(const tagDeviceInfo &record)
{
    DeviceInfoBytes out{};
    encodeInfoAt(out.data(), record);
    return out;
}

tagDeviceInfo decodeDeviceInfo(const DeviceInfoBytes &bytes)
{
    return decodeInfoAt(bytes.data());
}

// The explicit type on each putLE fixes the width on the wire, so it must match the gap between
// the offsets whatever type the struct field has.
DeviceAttributesBytes encode(const tagDeviceAttributes &r)
{
    DeviceAttributesBytes out{};
    uint8_t *b = out.data();
    putBytes(b + attr::mac, r.mac);
    putBytes(b + attr::DevicePath, r.DevicePath);
    putBytes(b + attr::Pid, r.Pid);
    putBytes(b + attr::Manufacturer, r.Manufacturer);
    putBytes(b + attr::ProductName, r.ProductName);
    putBytes(b + attr::ConfigName, r.ConfigName);
    putBytes(b + attr::TitleName, r.TitleName);
    putBytes(b + attr::ICVersion, r.ICVersion);
    putBytes(b + attr::SerialNumber, r.SerialNumber);
    putBytes(b + attr::ICData, r.ICData);
    putLE<int16_t>(b + attr::TabletType, r.TabletType);
    putLE<uint32_t>(b + attr::MaxX, r.MaxX);
    putLE<uint32_t>(b + attr::MaxY, r.MaxY);
    putLE<int16_t>(b + attr::LDPI, r.LDPI);
    putLE<int16_t>(b + attr::Width, r.Width);
    putLE<int16_t>(b + attr::Height, r.Height);
    putLE<uint32_t>(b + attr::MaxPressure, r.MaxPressure);
    putBytes(b + attr::DeviceType, r.DeviceType);
    putBytes(b + attr::Version, r.Version);
    putLE<int16_t>(b + attr::TabletLightValue, r.TabletLightValue);
    putLE<int16_t>(b + attr::WheelLightValue, r.WheelLightValue);
    // The two slots lie back to back, at 764 and 796, and end at 828 where vend_vid begins.
    for (size_t i = 0; i < 2; ++i)
        encodeInfoAt(b + attr::tagDonglePairInfo + i * tagDeviceInfo::kSize, r.tagDonglePairInfo[i]);
    putLE<int16_t>(b + attr::vend_vid, r.vend_vid);
    putLE<int16_t>(b + attr::vend_pid, r.vend_pid);
    putBytes(b + attr::origin_mac, r.origin_mac);
    return out;
}

// Reads all fields without checking their content. The array type guarantees 840 bytes; a shorter
// message has to be filled up first, as fixedRecord does.
tagDeviceAttributes decodeDeviceAttributes(const DeviceAttributesBytes &bytes)
{
    const uint8_t *b = bytes.data();
    tagDeviceAttributes r;
    getBytes(r.mac, b + attr::mac);
    getBytes(r.DevicePath, b + attr::DevicePath);
    getBytes(r.Pid, b + attr::Pid);
    getBytes(r.Manufacturer, b + attr::Manufacturer);
    getBytes(r.ProductName, b + attr::ProductName);
    getBytes(r.ConfigName, b + attr::ConfigName);
    getBytes(r.TitleName, b + attr::TitleName);
    getBytes(r.ICVersion, b + attr::ICVersion);
    getBytes(r.SerialNumber, b + attr::SerialNumber);
    getBytes(r.ICData, b + attr::ICData);
    r.TabletType = getLE<int16_t>(b + attr::TabletType);
    r.MaxX = getLE<uint32_t>(b + attr::MaxX);
    r.MaxY = getLE<uint32_t>(b + attr::MaxY);
    r.LDPI = getLE<int16_t>(b + attr::LDPI);
    r.Width = getLE<int16_t>(b + attr::Width);
    r.Height = getLE<int16_t>(b + attr::Height);
    r.MaxPressure = getLE<uint32_t>(b + attr::MaxPressure);
    getBytes(r.DeviceType, b + attr::DeviceType);
    getBytes(r.Version, b + attr::Version);
    r.TabletLightValue = getLE<int16_t>(b + attr::TabletLightValue);
    r.WheelLightValue = getLE<int16_t>(b + attr::WheelLightValue);
    for (size_t i = 0; i < 2; ++i)
        r.tagDonglePairInfo[i] = decodeInfoAt(b + attr::tagDonglePairInfo + i * tagDeviceInfo::kSize);
    r.vend_vid = getLE<int16_t>(b + attr::vend_vid);
    r.vend_pid = getLE<int16_t>(b + attr::vend_pid);
    getBytes(r.origin_mac, b + attr::origin_mac);
    return r;
}

// The product id takes four bytes here although device ids have 16 bits, so the upper half reaches
// the receiver's comparison unchanged.
PenTabletColorBytes encode(const tagPenTabletColor &r)
{
    PenTabletColorBytes out{};
    uint8_t *b = out.data();
    putLE<int64_t>(b + color::selector, r.selector);
    putLE<int32_t>(b + color::productId, r.productId);
    putBytes(b + color::deviceKey, r.deviceKey);
    putBytes(b + color::report, r.report);
    return out;
}

tagPenTabletColor decodePenTabletColor(const PenTabletColorBytes &bytes)
{
    const uint8_t *b = bytes.data();
    tagPenTabletColor r;
    r.selector = getLE<int64_t>(b + color::selector);
    r.productId = getLE<int32_t>(b + color::productId);
    getBytes(r.deviceKey, b + color::deviceKey);
    getBytes(r.report, b + color::report);
    return r;
}

ControlRecordBytes encode(const ControlRecord &r)
{
    ControlRecordBytes out{};
    uint8_t *b = out.data();
    putLE<int64_t>(b + control::selector, r.selector);
    putLE<int32_t>(b + control::first, r.first);
    putLE<int32_t>(b + control::second, r.second);
    putLE<int32_t>(b + control::third, r.third);
    return out;
}

// The arguments come back as signed 32-bit values, so a negative one survives the round trip; what
// each means depends on the command and is not interpreted here.
ControlRecord decodeControlRecord(const ControlRecordBytes &bytes)
{
    const uint8_t *b = bytes.data();
    ControlRecord r;
    r.selector = getLE<int64_t>(b + control::selector);
    r.first = getLE<int32_t>(b + control::first);
    r.second = getLE<int32_t>(b + control::second);
    r.third = getLE<int32_t>(b + control::third);
    return r;
}

LedControlBytes encode(const TABLETLEDCONTROL &r)
{
    LedControlBytes out{};
    putLE<int32_t>(out.data() + led::light2, r.light2);
    putLE<int32_t>(out.data() + led::light1, r.light1);
    return out;
}

// Ignores the unnamed leading and trailing bytes, so decoding and encoding again yields zeros
// there.
TABLETLEDCONTROL decodeLedControl(const LedControlBytes &bytes)
{
    TABLETLEDCONTROL r;
    r.light2 = getLE<int32_t>(bytes.data() + led::light2);
    r.light1 = getLE<int32_t>(bytes.data() + led::light1);
    return r;
}

KeyRecordBytes encode(const KeyRecord &r)
{
    KeyRecordBytes out{};
    uint8_t *b = out.data();
    putLE<int64_t>(b + key::selector, r.selector);
    putLE<uint16_t>(b + key::pressed, r.pressed);
    putLE<uint16_t>(b + key::kind, r.kind);
    // All ten slots are written, used or not; the last one starts at 16 + 8 * 9 = 88. Unused slots
    // carry the struct's default of 0.
    for (size_t i = 0; i < KeyRecord::kKeyCount; ++i)
        putLE<int64_t>(b + key::keyCodes + 8 * i, r.keyCodes[i]);
    return out;
}

// pressed and kind are returned as received, without a range check, so values other than the
// documented ones reach the caller.
KeyRecord decodeKeyRecord(const KeyRecordBytes &bytes)
{
    const uint8_t *b = bytes.data();
    KeyRecord r;
    r.selector = getLE<int64_t>(b + key::selector);
    r.pressed = getLE<uint16_t>(b + key::pressed);
    r.kind = getLE<uint16_t>(b + key::kind);
    for (size_t i = 0; i < KeyRecord::kKeyCount; ++i)
        r.keyCodes[i] = getLE<int64_t>(b + key::keyCodes + 8 * i);
    return r;
}

} // namespace quill
