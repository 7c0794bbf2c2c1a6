/*
 * Tells whether two profiles hold the same settings, and derives the defaults file name for an
 * application path. A comparison goes down from the profile through pens or rings and key sets to
 * single values, and stops at the first difference. Since the savers skip a profile that compares
 * equal, a newly stored setting must be compared here too, or a change to it alone would not be
 * saved.
 */
#include "agent/store/DerivedProfiles.h"

#include "agent/store/XMLHelp.h"
#include "common/Bytes.h"

#include <QFileInfo>

#include <cstring>

namespace quill {

namespace {

template <size_t N>
bool sameText(const char (&a)[N], const char (&b)[N])
{
    // The lengths are compared first, so "ab" and "abc" differ, and memcmp then stays within both
    // texts. Bytes after the terminator may be left from a longer text and do not count.
    const size_t length = textLength(a, N);
    return length == textLength(b, N) && std::memcmp(a, b, length) == 0;
}

// Bit for bit, so that a value read back from the file is the value written.
template <typename T>
bool sameBits(const T &a, const T &b)
{
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    // For floating-point values this differs from ==: 0.0 and -0.0 count as different, while a NaN
    // equals its own copy.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameKey(const tagKeyNode &a, const tagKeyNode &b)
{
    return a.id == b.id && a.Actid == b.Actid && sameText(a.data, b.data);
}

bool sameCurve(const tagPressBezier &a, const tagPressBezier &b)
{
    return sameBits(a.p0, b.p0) && sameBits(a.px, b.px) && sameBits(a.py, b.py) && sameBits(a.p2, b.p2);
}

bool samePen(const tagPenNode &a, const tagPenNode &b)
{
    // Link and the reserved blocks take no part in the comparison, although copyPenRecord copies
    // them; a difference there alone leaves two pens equal.
    for (int slot = 0; slot < kPenButtonSlots; ++slot) {
        if (!sameKey(a.PenBtn[slot].Key, b.PenBtn[slot].Key))
            return false;
    }
    return a.Flag == b.Flag && a.PenIndex == b.PenIndex && sameCurve(a.PenCurve, b.PenCurve)
        && sameCurve(a.EraseCurve, b.EraseCurve) && sameBits(a.Tilt, b.Tilt) && a.HoverClick == b.HoverClick
        && a.PressHold == b.PressHold && sameBits(a.Speed, b.Speed) && sameBits(a.Duration, b.Duration)
        && sameBits(a.Distance, b.Distance);
}

bool sameRing(const tagRingNode &a, const tagRingNode &b)
{
    return a.enable == b.enable && sameText(a.name, b.name) && sameText(a.data, b.data) && a.id == b.id
        && a.color == b.color && a.colorbright == b.colorbright && a.speed == b.speed && a.orderid == b.orderid;
}

} // namespace

QString DefaultsNameOfApplication(const QString &path)
{
    // "/Applications/Paint.2.app" has the file name "Paint.2.app", so "Paint" is what gets
    // converted. A path ending in "/" has an empty file name and passes on an empty text.
    return XMLHelp::ConvertApplicationNameToConfigName(QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0));
}

bool SameTabletProfile(const tagAppTabletConfigNode &a, const tagAppTabletConfigNode &b)
{
    if (a.ColorId != b.ColorId || a.ColorBright != b.ColorBright || a.TablePC != b.TablePC
        || !samePen(a.LargePen, b.LargePen) || !samePen(a.ThinPen, b.ThinPen))
        return false;
    for (int i = 0; i < kProfileKeyCount; ++i) {
        const tagKeyItemNode &x = a.Keys[i];
        const tagKeyItemNode &y = b.Keys[i];
        if (x.id != y.id || x.Actid != y.Actid || !sameText(x.data, y.data))
            return false;
    }
    return true;
}

bool SameRemoteProfile(const tagRemoteAppConfigNode &a, const tagRemoteAppConfigNode &b)
{
    if (remotestate::load(a.wid) != remotestate::load(b.wid))
        return false;
    for (int r = 0; r < kRemoteRingCount; ++r) {
        if (!sameRing(a.Rings[r], b.Rings[r]))
            return false;
    }
    for (int s = 0; s < kRemoteSetCount; ++s) {
        const tagRemoteKeySet &x = a.Sets[s];
        const tagRemoteKeySet &y = b.Sets[s];
        if (x.enable != y.enable || !sameText(x.name, y.name))
            return false;
        // The keys are compared even when enable is zero in both sets, so an edit in such a set
        // still makes the profiles differ.
        for (int k = 0; k < kRemoteKeyCount; ++k) {
            if (!sameKey(x.Keys[k], y.Keys[k]))
                return false;
        }
    }
    return true;
}

} // namespace quill
