#pragma once
// The facts about the vendor's devices that every program needs, kept as one
// table of data: which product ids are ours, which are pen displays, the USB
// interface number that names a device in its path, the default tablet
// parameters and the corrections some pen-display models need because their
// firmware reports a wrong or missing size. Code asks the table instead of
// testing product ids itself.

#include <cstddef>
#include <cstdint>

class QString;

namespace quill {

constexpr uint16_t kVendorId = 0x28BD;

// Report id of every input and output report of the family.
constexpr uint8_t kReportId = 2;
// Devices whose reports are shorter than this are not ours to serve.
constexpr int kMinReportSize = 8;

// Tablet parameters before or without descriptor 100.
constexpr int32_t kDefaultMaxPressure = 8192;
constexpr int32_t kDefaultResolution = 5080;
// Pressure and resolution that go with a corrected size.
constexpr int32_t kCorrectedMaxPressure = 8191;
constexpr int32_t kCorrectedResolution = 5080;

// String descriptors the driver reads.
enum StringDescriptorIndex : uint8_t {
    kDescriptorSerialNumber = 3,
    kDescriptorFirmwareVersion = 4,
    kDescriptorFirmwareData = 5,
    kDescriptorTabletParameters = 100,
    kDescriptorAddress = 103,
    kDescriptorDeviceType = 110,
    kDescriptorUnused = 123,
    kDescriptorVersion = 131,
};

// Device class codes: byte 1 of the device-type bytes (byte 3 of descriptor 110).
enum DeviceClass : uint8_t {
    kClassPenTabletFirst = 0x10,
    kClassPenTabletLast = 0x15,
    kClassRemote = 0x20,
    kClassRemote2 = 0x21,
    kClassLargePenDisplay = 0x30, // '0'
    kClassSmallPenDisplay = 0x32, // '2'
    kClassDongle = 0x80,
};

inline bool isPenTabletClass(uint8_t c) { return c >= kClassPenTabletFirst && c <= kClassPenTabletLast; }
inline bool isRemoteClass(uint8_t c) { return c == kClassRemote || c == kClassRemote2; }
inline bool isDongleClass(uint8_t c) { return c == kClassDongle; }
inline bool isPenDisplayClass(uint8_t c) { return c == kClassLargePenDisplay || c == kClassSmallPenDisplay; }

// Whether a monitor's name (its EDID's) is one of the family's pen displays:
// the screen the driver turns, and the connector XWayland's mirrored outputs
// must not lose.
bool isPenDisplayMonitorName(const QString &name);

// A size correction that applies when the size read from descriptor 100 lies
// outside what the model can have: width below minWidth or above maxWidth, or
// height below minHeight.
struct SizeCorrection {
    bool present = false;
    int64_t minWidth = 0;
    int64_t maxWidth = 0;
    int64_t minHeight = 0;
    int64_t width = 0;  // the size that replaces it
    int64_t height = 0;
    bool clearsVendorId = false; // the identity then reports vendor id 0

    bool appliesTo(int64_t w, int64_t h) const { return present && (w < minWidth || w > maxWidth || h < minHeight); }
};

// A fix of the class code of a pen display whose descriptor 110 does not
// report the large pen display's class: the model's own class, and for some
// models a fixed size or a tablet type as well.
struct ClassFix {
    bool present = false;
    uint8_t deviceClass = 0;
    bool setsSize = false;
    int64_t width = 0;
    int64_t height = 0;
    int16_t tabletType = 0; // 0: the tablet type is left alone
};

struct DeviceModel {
    uint16_t productId;
    uint8_t interfaceNumber; // the "mi_" part of the device path
    bool penDisplay;         // a tablet with a screen of its own
    SizeCorrection sizeCorrection;
    ClassFix classFix;
};

// Every product id the driver serves, in the order of the matching list.
const DeviceModel *deviceModels(size_t *count);

// The model of a product id; null when the product id is not ours.
const DeviceModel *findDeviceModel(uint16_t productId);

inline bool isKnownProduct(uint16_t productId) { return findDeviceModel(productId) != nullptr; }

// True for the pen displays (their tablet surface is a screen).
bool isTouchMonitorProduct(uint16_t productId);

// The interface number of the device path; 2 for a product id the table does
// not know.
int interfaceNumberOf(uint16_t productId);

// Descriptor 100 as the tablet reports its parameters.
struct TabletParameters {
    int64_t maxX = 0;
    int64_t maxY = 0;
    int32_t maxPressure = kDefaultMaxPressure;
    int32_t resolution = kDefaultResolution;
};

// Decodes descriptor 100 (`bytes` as received, length byte first, `length`
// bytes valid). Two layouts exist, told apart by the length byte: 18 gives
// 32-bit sizes, any other a 24-bit size. Bytes the device did not send read as
// zero. A maximum pressure of 0 is taken as 8191, since no device has it.
TabletParameters decodeTabletParameters(const uint8_t *bytes, size_t length);

// Text of a string descriptor as 8-bit characters: the low byte of each UTF-16
// unit from byte 2 on, up to `capacity - 1` characters, zero-terminated.
void descriptorText(const uint8_t *bytes, size_t length, char *dst, size_t capacity);

// One row of the agent's supported-device table: the model's configuration
// name names its settings template and its home-page picture. The table holds
// ten rows; product ids the driver serves but the agent has no row for (0x5205)
// get no device object.
struct tagOketDevice {
    uint32_t VendorId;
    uint32_t ProductId;
    uint32_t Flag;      // read by no operation of the agent
    uint16_t StartCode; // byte 2 of the guide's start-of-reporting report
    char DeviceName[58];
};

const tagOketDevice *oketDevices(size_t *count);

// The row of a product id; null when the agent has none.
const tagOketDevice *findOketDevice(uint16_t productId);

// The devices the first-run guide opens itself, in the order it tries them:
// the argument of its start-of-reporting report and the model name that
// names the device's settings template and picture.
const tagOketDevice *guideDeviceRows(size_t *count);

} // namespace quill
