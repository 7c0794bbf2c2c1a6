/*
 * Looks a level up in a table of curves and, the other way, sorts a curve into a level by its
 * slope, so each preset comes back as its own level.
 */
#include "agent/pages/devices/PressureLevels.h"

namespace quill {

namespace {

struct PresetRow
{
    float p0, cx, cy;
};

constexpr PresetRow kPresets[kMaxPressureLevel - kMinPressureLevel + 1] = {
    {0.0f, 0.04f, 0.04f},   // -3
    {0.0f, 0.15f, 0.25f},   // -2
    {0.0f, 0.30f, 0.40f},   // -1
    {0.0f, 0.5f, 0.5f},     //  0
    {0.05f, 0.56f, 0.65f},  //  1
    {0.09f, 0.75f, 0.80f},  //  2
    {0.14f, 0.93f, 0.93f},  //  3
};

} // namespace

bool PressureLevelCurve(int level, tagPressBezier &out)
{
    if (level < kMinPressureLevel || level > kMaxPressureLevel)
        return false;
    // Shifts the level to a row index: -3 reads row 0 and 3 reads row 6.
    const PresetRow &row = kPresets[level - kMinPressureLevel];
    out.p0 = row.p0;
    out.px = row.cx;
    out.py = row.cy;
    out.p2 = 1.0f;
    return true;
}

int DidPressurePointsConvertToIntValue(const tagPressBezier &curve)
{
    // `py` counts from the top, so 1 - py is the rise. Level 1 gives 0.35 / 0.51 = 0.686, just
    // under the 0.69 bound for level 0, so table and thresholds must change together.
    const float r = (1.0f - curve.py) / (curve.px - curve.p0);
    const double wide = r;
    // NaN fails every comparison and lands on 3.
    if (wide > 10.28)
        return -3;
    if (r > 3.0f)
        return -2;
    if (wide > 1.39)
        return -1;
    if (wide > 0.69)
        return 0;
    if (wide > 0.33)
        return 1;
    if (wide > 0.2)
        return 2;
    return 3;
}

} // namespace quill
