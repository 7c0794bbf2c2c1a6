#pragma once
// The guide's own records: smaller than the agent's records of the same
// names, filled from the devices' string descriptors and the few nodes of
// config.xml that the guide reads and writes.

#include "common/DeviceTable.h"

#include <QList>

#include <cstdint>
#include <type_traits>

namespace quill::guide {

using quill::tagOketDevice;

#pragma pack(push, 1)
// One device a device object stands for.
struct tagDeviceInfo
{
    bool bPair;
    bool bConnect;
    uint8_t DevType;
    uint8_t KeyNum;
    uint8_t RingNum;
    char MacAddr[14]; // "M" and twelve lower-case hexadecimal digits
    uint8_t mac[6];   // address of a device behind the receiver; zero otherwise
};
#pragma pack(pop)
static_assert(sizeof(tagDeviceInfo) == 25, "the guide's device record is 25 bytes");
static_assert(std::is_trivially_copyable<tagDeviceInfo>::value, "copied as bytes");

struct tagDeviceAttributes
{
    char mac[14];
    char DevicePath[256];
    char Pid[9];
    char Manufacturer[56];
    char ProductName[56];
    char ConfigName[56];
    char TitleName[56];
    char ICVersion[56];
    char SerialNumber[56];
    char ICData[56];
    int16_t TabletType;
    uint32_t MaxX;
    uint32_t MaxY;
    int16_t LDPI;
    int16_t Width;  // hundredths of an inch
    int16_t Height;
    uint32_t MaxPressure;
    uint8_t DeviceType[56];
    uint8_t Version[8];
    int16_t TabletLightValue;
    int16_t WheelLightValue;
    tagDeviceInfo tagDonglePairInfo[2];
    int16_t vend_vid;
    int16_t vend_pid;
};
static_assert(std::is_trivially_copyable<tagDeviceAttributes>::value, "copied as bytes");

struct tagPictureRect
{
    int16_t X, Y, W, H;
};

struct tagTablet_XMLData
{
    char DeviceKey[56];
    int16_t DeviceControl;
    int16_t DeviceTrackPad;
    int16_t DeviceRingNum;
    int16_t DeviceKeyNum;
    int16_t ScreenIndex;
    int16_t SX, SY, SW, SH;
    int16_t TX, TY, TW, TH;
    int16_t Orientation;
    tagPictureRect Pictures[6];
    int16_t Preferences[4];
};

struct tagRemote_XMLData
{
    uint8_t present;
    char DeviceKey[14];
    uint8_t mac[6];
    char name[57];
    int16_t nOrientation; // 0 dial right, 1 top, 2 left, 3 bottom
    int16_t id;
};
using REMOTEXMLDATA = tagRemote_XMLData;

struct tagDevicesXMLData
{
    tagTablet_XMLData *pTabletData = nullptr;
    QList<tagRemote_XMLData *> RemoteDataList;
    bool bRadialLoaded = false;
};

// Device type codes by kind.
inline bool isPenType(int type) { return (type >= 0x10 && type <= 0x15) || type == 0x30 || type == 0x32; }
inline bool isRemoteType(int type) { return type == 0x20 || type == 0x21; }

} // namespace quill::guide
