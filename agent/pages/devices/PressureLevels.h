#pragma once
// The seven pressure levels: a preset curve for each level -3 (soft) to 3
// (firm), and the rule that sums any curve up as one of them. The pressure
// dialog, the pen pages and the window's pressure sliders all go through
// these two functions.

#include "common/PenNode.h"

namespace quill {

constexpr int kMinPressureLevel = -3;
constexpr int kMaxPressureLevel = 3;

// The preset curve of `level`; false, with `out` untouched, for a level
// outside -3 to 3.
bool PressureLevelCurve(int level, tagPressBezier &out);

// The level of a curve: the slope from the start to the control point,
// compared with the thresholds in the precisions the stored curves were
// summed up with, so that a curve keeps the level it always had. A control
// point on the start gives -3 (or 3 when it is also on the bottom edge).
int DidPressurePointsConvertToIntValue(const tagPressBezier &curve);

} // namespace quill
