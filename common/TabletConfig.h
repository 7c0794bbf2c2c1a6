#pragma once
// The mapping record: the agent keeps one in each pen tablet's and pen
// display's settings and sends all 144 bytes to the driver with the mapping
// commands ('tbF ', 'tbFF', 'tbFx', 'tbFH' and 0x74624660). The struct mirrors
// the byte layout field for field, but bytes only ever cross through
// encodeTabletConfig / decodeTabletConfig.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace quill {

constexpr size_t kTabletConfigSize = 144;

struct tagPictureRect
{
    int16_t X = 0;
    int16_t Y = 0;
    int16_t W = 0;
    int16_t H = 0;
};

struct tagTabletConfig
{
    uint64_t DeviceId = 0;        // device selector of the command
    int16_t DeviceControl = 0;
    uint16_t ProductId = 0;       // shares its bytes with the agent's DeviceTrackPad value
    int16_t DeviceRingNum = 0;
    int16_t DeviceKeyNum = 0;
    int16_t ScreenId = 0;         // 0 = all displays
    int16_t SX = 0;               // mapped screen area in global display points
    int16_t SY = 0;
    int16_t SW = 0;               // right - left + 1
    int16_t SH = 0;
    uint8_t reserved26[2] = {};
    float TX = 0;                 // tablet work area, hundredths of an inch
    float TY = 0;
    float TW = 0;
    float TH = 0;
    int16_t Orientation = 0;      // quarter turns, 0 to 3
    int16_t PannelId = 0;
    int16_t PannelStyle = 0;
    tagPictureRect PictureRect[4] = {};
    uint8_t reserved82[2] = {};
    float Opacity = 0;
    float fKX = 0;                // calibration scale (1 = none)
    float fKY = 0;
    float fXLC = 0;               // calibration centre, multiple of the half size
    float fYLC = 0;
    int16_t DisablePressure = 0;  // the driver reads the low byte
    int16_t DisableInfo = 0;
    int16_t DisableQuickKey = 0;
    int16_t RotateDisableKey = 0;
    int16_t PrecisionMode = 0;
    int16_t PrecisionRect[4] = {}; // x, y, width, height
    int16_t PenOffSet = 0;
    int16_t PenOffSetX = 0;
    int16_t PenOffSetY = 0;
    uint8_t LargePen_RelativeCoords = 0;
    uint8_t ThinPen_RelativeCoords = 0;
    int16_t LargePen_Speed = 0;
    int16_t ThinPen_Speed = 0;
    uint8_t LargePen_DisablePenTilt = 0;
    uint8_t ThinPen_DisablePenTilt = 0;
    uint8_t LargePen_DisablePenButtons = 0;
    uint8_t ThinPen_DisablePenButtons = 0;
    uint8_t LargePen_DisableTipClick = 0;
    uint8_t ThinPen_DisableTipClick = 0;
    int16_t DisbleChangeScreen = 0;
    uint8_t reserved142[2] = {};
};

static_assert(sizeof(tagPictureRect) == 8, "tagPictureRect is 8 bytes");
static_assert(sizeof(tagTabletConfig) == kTabletConfigSize, "tagTabletConfig is 144 bytes");
static_assert(offsetof(tagTabletConfig, DeviceId) == 0, "layout");
static_assert(offsetof(tagTabletConfig, DeviceControl) == 8, "layout");
static_assert(offsetof(tagTabletConfig, ProductId) == 10, "layout");
static_assert(offsetof(tagTabletConfig, DeviceRingNum) == 12, "layout");
static_assert(offsetof(tagTabletConfig, DeviceKeyNum) == 14, "layout");
static_assert(offsetof(tagTabletConfig, ScreenId) == 16, "layout");
static_assert(offsetof(tagTabletConfig, SX) == 18, "layout");
static_assert(offsetof(tagTabletConfig, SY) == 20, "layout");
static_assert(offsetof(tagTabletConfig, SW) == 22, "layout");
static_assert(offsetof(tagTabletConfig, SH) == 24, "layout");
static_assert(offsetof(tagTabletConfig, reserved26) == 26, "layout");
static_assert(offsetof(tagTabletConfig, TX) == 28, "layout");
static_assert(offsetof(tagTabletConfig, TY) == 32, "layout");
static_assert(offsetof(tagTabletConfig, TW) == 36, "layout");
static_assert(offsetof(tagTabletConfig, TH) == 40, "layout");
static_assert(offsetof(tagTabletConfig, Orientation) == 44, "layout");
static_assert(offsetof(tagTabletConfig, PannelId) == 46, "layout");
static_assert(offsetof(tagTabletConfig, PannelStyle) == 48, "layout");
static_assert(offsetof(tagTabletConfig, PictureRect) == 50, "layout");
static_assert(offsetof(tagTabletConfig, reserved82) == 82, "layout");
static_assert(offsetof(tagTabletConfig, Opacity) == 84, "layout");
static_assert(offsetof(tagTabletConfig, fKX) == 88, "layout");
static_assert(offsetof(tagTabletConfig, fKY) == 92, "layout");
static_assert(offsetof(tagTabletConfig, fXLC) == 96, "layout");
static_assert(offsetof(tagTabletConfig, fYLC) == 100, "layout");
static_assert(offsetof(tagTabletConfig, DisablePressure) == 104, "layout");
static_assert(offsetof(tagTabletConfig, DisableInfo) == 106, "layout");
static_assert(offsetof(tagTabletConfig, DisableQuickKey) == 108, "layout");
static_assert(offsetof(tagTabletConfig, RotateDisableKey) == 110, "layout");
static_assert(offsetof(tagTabletConfig, PrecisionMode) == 112, "layout");
static_assert(offsetof(tagTabletConfig, PrecisionRect) == 114, "layout");
static_assert(offsetof(tagTabletConfig, PenOffSet) == 122, "layout");
static_assert(offsetof(tagTabletConfig, PenOffSetX) == 124, "layout");
static_assert(offsetof(tagTabletConfig, PenOffSetY) == 126, "layout");
static_assert(offsetof(tagTabletConfig, LargePen_RelativeCoords) == 128, "layout");
static_assert(offsetof(tagTabletConfig, ThinPen_RelativeCoords) == 129, "layout");
static_assert(offsetof(tagTabletConfig, LargePen_Speed) == 130, "layout");
static_assert(offsetof(tagTabletConfig, ThinPen_Speed) == 132, "layout");
static_assert(offsetof(tagTabletConfig, LargePen_DisablePenTilt) == 134, "layout");
static_assert(offsetof(tagTabletConfig, ThinPen_DisablePenTilt) == 135, "layout");
static_assert(offsetof(tagTabletConfig, LargePen_DisablePenButtons) == 136, "layout");
static_assert(offsetof(tagTabletConfig, ThinPen_DisablePenButtons) == 137, "layout");
static_assert(offsetof(tagTabletConfig, LargePen_DisableTipClick) == 138, "layout");
static_assert(offsetof(tagTabletConfig, ThinPen_DisableTipClick) == 139, "layout");
static_assert(offsetof(tagTabletConfig, DisbleChangeScreen) == 140, "layout");
static_assert(offsetof(tagTabletConfig, reserved142) == 142, "layout");

// Writes the record's 144 bytes to `out`; reserved bytes go out as zero.
void encodeTabletConfig(const tagTabletConfig &config, uint8_t *out);
QByteArray encodeTabletConfig(const tagTabletConfig &config);

// Reads a record from `length` bytes: missing bytes read as zero, bytes past
// the record are ignored (the command channel's rule for every payload).
tagTabletConfig decodeTabletConfig(const uint8_t *data, size_t length);
tagTabletConfig decodeTabletConfig(const QByteArray &bytes);

} // namespace quill
