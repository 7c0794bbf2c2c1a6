/*
 * Fills the global screen tables from the driver facade and decides what a layout change means for
 * the mapping. EnumerateScreens resets the entries, reads each screen in the facade's order, then
 * sorts them by position with SortScreens, moving everything that refers to a screen by its
 * position. ReadScreenPositions and DecideMappingRecheck leave the global tables alone and work on
 * arrays the caller passes.
 */
#include "agent/pages/display/ScreenTables.h"

#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/store/DialogPos.h"
#include "agent/store/GlobalData.h"
#include "agent/store/XMLHelp.h"
#include "platform/LogCategories.h"

#include <QDebug>

#include <algorithm>
#include <utility>

namespace quill {

namespace {

bool comesBefore(const QRect &a, const QRect &b)
{
    return a.left() < b.left() || (a.left() == b.left() && a.top() < b.top());
}

} // namespace

// An exchange sort: position i is swapped with every later rectangle that comes before it. Left
// edges 200, 100, 0 become 100, 200, 0, then 0, 200, 100, and with i = 2 finally 0, 100, 200.
void SortScreens(QRect *source, QRect *sorted, int n, bool moveEntries, bool followPrimary, int *order)
{
    const int last = std::min(n, kMaxScreens);
    for (int i = 1;; ++i) {
        // Runs before the end test, so the last position is copied too. Position 1 is copied even
        // when n is 0, so both arrays need that entry.
        sorted[i] = source[i];
        if (i > kMaxScreens - 1 || i >= n)
            break;
        for (int j = i + 1; j <= last; ++j) {
            if (!comesBefore(source[j], source[i]))
                continue;
            std::swap(source[i], source[j]);
            sorted[i] = source[i];
            if (followPrimary) {
                // The else matters: two separate tests would move the number to j and straight
                // back to i.
                if (CGlobalData::PrimaryID == i)
                    CGlobalData::PrimaryID = j;
                else if (CGlobalData::PrimaryID == j)
                    CGlobalData::PrimaryID = i;
            }
            if (moveEntries)
                std::swap(CGlobalData::DisplayContentArray[i], CGlobalData::DisplayContentArray[j]);
            if (order)
                std::swap(order[i], order[j]);
        }
    }
}

ScreenEnumeration EnumerateScreens(bool keepSwitchFlags, XMLHelp *store)
{
    const QString mask = !keepSwitchFlags && store ? store->GetDisCheckScreenValue() : QStringLiteral("0");
    for (auto &entry : CGlobalData::DisplayContentArray)
        entry = tagDisplayContent();
    CGlobalData::PrimaryID = 0;
    CGlobalData::DisplayContentArray[0].Enabled = 1;

    devicelink::MacDriverHandleClass facade;
    // More than nine screens: the tables, the menu and the saved places know
    // the first nine, and so does every reader of ScreenNum.
    const int n = std::min(facade.GetScreenCount(), kMaxScreens);
    CGlobalData::ScreenNum = n;
    // Entries past n stay null rectangles, and they are copied into ScreenArray below, which
    // clears screens that are gone.
    QRect screens[kDisplayEntries];
    screens[0] = facade.getAllScreenFrame(0);
    int penRotation = 0;
    const int penScreen = facade.GetTabletScreenDisplayID(penRotation);
    for (int i = 0; i < n; ++i) {
        // The facade's frames count from 1, with 0 the whole desktop, while its rotations, names
        // and pen screen index count from 0.
        const QRect r = facade.getAllScreenFrame(i + 1);
        screens[i + 1] = r;
        qCDebug(lcAgent) << "EnumDisplay:" << i + 1 << r;
        const uint8_t rotation = uint8_t(facade.GetScreenRotation(i));
        if (penScreen == i) {
            tagDisplayContent &own = CGlobalData::DisplayContentArray[0];
            // Stored from 1, so that 0 can mean that no pen screen was found.
            own.Binding = int16_t(i + 1);
            own.Rotation = uint8_t(penRotation);
            own.Width = int16_t(r.width());
            own.Height = int16_t(r.height());
            own.Enabled = 1;
        }
        tagDisplayContent &entry = CGlobalData::DisplayContentArray[i + 1];
        facade.GetTabletScreenName(i, entry.Name);
        entry.Rotation = rotation;
        entry.Width = int16_t(r.width());
        entry.Height = int16_t(r.height());
        entry.Enabled = 1;
        if (r.left() == 0)
            CGlobalData::PrimaryID = i + 1;
    }

    ScreenEnumeration result;
    result.penScreenFound = CGlobalData::DisplayContentArray[0].Binding != 0;
    QRect sorted[kDisplayEntries];
    int order[kDisplayEntries];
    // Each position remembers the facade index of its screen. If the pen screen is index 0 at left
    // edge 1920 and index 1 lies at 0, sorting leaves order[2] == 0, and the binding changes from
    // 1 to 2.
    for (int k = 0; k < kDisplayEntries; ++k)
        order[k] = k - 1;
    SortScreens(screens, sorted, n, true, true, order);
    // Entry 0 names its screen by position: the position it has now.
    for (int k = 1; k <= n; ++k) {
        if (result.penScreenFound && order[k] == penScreen)
            CGlobalData::DisplayContentArray[0].Binding = int16_t(k);
    }
    for (int k = 1; k <= n; ++k)
        result.names << QString::fromUtf8(CGlobalData::DisplayContentArray[k].Name);

    // Applied only after the sort, when the entries stand at their final positions. Text that is
    // not a number gives a mask of 0.
    if (!keepSwitchFlags && store)
        store->LoadDisableScreenValue(mask.toLong());
    for (int k = 0; k < kDisplayEntries; ++k)
        CGlobalData::ScreenArray[k] = screens[k];

    // The same rectangles, sorted again without moving anything else: the
    // two tables hold the same global points here, as readers may take
    // either.
    QRect logic[kDisplayEntries];
    // Asked for again because SortScreens has already reordered `screens` in place.
    for (int i = 0; i < n; ++i)
        logic[i + 1] = facade.getAllScreenFrame(i + 1);
    QRect logicSorted[kDisplayEntries];
    // The entries and PrimaryID were moved by the first sort; moving them again would separate
    // them from their screens.
    SortScreens(logic, logicSorted, n, false, false);
    CGlobalData::LogicScreenArray[0] = screens[0];
    for (int k = 1; k < kDisplayEntries; ++k)
        CGlobalData::LogicScreenArray[k] = k <= n ? logic[k] : QRect();
    return result;
}

void ReadScreenPositions(QPoint *positions, int count)
{
    // Clears positions 0 to 9 whatever `count` is, so the array must hold ten points.
    for (int k = 0; k <= kMaxScreens; ++k)
        positions[k] = QPoint();
    if (!dialogpos::Exists())
        return;
    const QString group = QStringLiteral("position");
    for (int k = 1; k <= std::min(count, kMaxScreens); ++k)
        positions[k] = QPoint(dialogpos::ReadInt(group, QStringLiteral("Screen%1.x").arg(k)),
                              dialogpos::ReadInt(group, QStringLiteral("Screen%1.y").arg(k)));
}

MappingRecheck DecideMappingRecheck(const QRect &reference, const QRect *screens, int screenCount,
                                    const QRect *remembered, int rememberedCount)
{
    MappingRecheck out;
    if (reference.width() == 0 || reference.height() == 0) {
        out.skip = true;
        return out;
    }
    // Only the sizes are compared: a desktop of the same size asks for a new InitTablet without
    // looking at the single screens.
    if (screens[0].width() == reference.width() && screens[0].height() == reference.height()) {
        out.reinit = out.rechecked = true;
        return out;
    }
    // Only screens that are still there are compared: a screen that went
    // away is the count going down, which resets the mapping below.
    for (int k = 1; k <= std::min({rememberedCount, screenCount, kMaxScreens}); ++k) {
        const QRect &now = screens[k], &before = remembered[k];
        qCDebug(lcAgent) << "Rect1:" << now << "Rect2:" << before;
        // One matching far edge is enough. From 1920x1080 to 1920x1200 at the same corner the
        // right edge stays, so the screen counts as the same; 2560x1440 changes both edges and
        // does not.
        const bool same = now.left() == before.left() && now.top() == before.top()
                          && (now.right() == before.right() || now.bottom() == before.bottom());
        if (!same) {
            out.reinit = out.rechecked = true;
            return out;
        }
    }
    if (screenCount != rememberedCount) {
        out.reinit = true;
        // Going from two screens to one resets the mapping; going from two to three only runs
        // InitTablet again.
        out.reset = screenCount < rememberedCount;
    }
    return out;
}

} // namespace quill
