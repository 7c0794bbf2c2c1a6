#pragma once
// The executor's analysis of one report, as the worker hands it to the
// windows (the diagnostic window shows it, the pen displays draw from it).

#include <QMetaType>

#include <cstdint>

namespace quill {

struct tagMultiDriverData
{
    uint16_t wFlags = 0;
    uint8_t bEraser = 0;
    uint8_t bStatus = 0;
    int16_t nRelativeX = 0;
    int16_t nRelativeY = 0;
    double fScreenX = 0;
    double fScreenY = 0;
    int32_t nScreenWidth = 0;
    int32_t nScreenHeight = 0;
    uint8_t bBtnMask = 0;
    uint8_t bBtnDown = 0;
    int16_t nPressure = 0;
    int8_t cTiltX = 0;
    int8_t cTiltY = 0;
    int16_t nKeyIndex = 0;
    uint8_t bKeyDown = 0;
    int16_t nRingId = 0;
    int16_t nRingDir = 0;
};

using MULTIDRDATA = tagMultiDriverData;

} // namespace quill

Q_DECLARE_METATYPE(quill::tagMultiDriverData)
