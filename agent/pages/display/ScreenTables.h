#pragma once
// The agent's picture of the displays, without a window: the screen tables
// of CGlobalData filled from the display service through the driver-link
// facade (never from Qt's own screen list, so that the offscreen tests and
// X11 agree), their left-to-right order, and what a change of the layout
// means for the mapping page.

#include <QRect>
#include <QStringList>

namespace quill {

class XMLHelp;

// Screens 1..9 enter the tables; position 0 is the whole desktop.
constexpr int kMaxScreens = 9;

// Sorts positions 1..n (at most 9) of `source` in place, left to right and,
// with equal left edges, top to bottom; equal rectangles keep their order.
// `sorted` receives the same order. With `moveEntries` the display entries
// of CGlobalData::DisplayContentArray move with their rectangles; with
// `followPrimary` CGlobalData::PrimaryID moves with its screen. `order`,
// when given, is permuted the same way (positions 1..n).
void SortScreens(QRect *source, QRect *sorted, int n, bool moveEntries, bool followPrimary, int *order = nullptr);

struct ScreenEnumeration
{
    bool penScreenFound = false;   // entry 0 names the pen display's screen
    QStringList names;             // the screens' names, positions 1..n in order
};

// Rebuilds CGlobalData::ScreenNum, ScreenArray, LogicScreenArray, PrimaryID
// and DisplayContentArray. With `keepSwitchFlags` false the switch flags the
// entries had before are taken again from the store's exclusion mask (none
// without a store).
ScreenEnumeration EnumerateScreens(bool keepSwitchFlags, XMLHelp *store);

// The window's last place on screens 1..min(count, 9), from dialogpos.ini;
// every other entry, and every one without a file or key, is (0, 0).
void ReadScreenPositions(QPoint *positions, int count);

// What a settled screen change asks of the mapping page of a pen tablet.
struct MappingRecheck
{
    bool skip = false;       // no reference desktop: nothing is loaded or shown
    bool reinit = false;     // InitTablet runs
    bool reset = false;      // ... with its reset flag (a screen went away)
    bool rechecked = false;  // the display page is told the mapping was re-checked
};

// `reference` is the desktop before the change, `remembered` (1-based) the
// screens the mapping page last built its list from.
MappingRecheck DecideMappingRecheck(const QRect &reference, const QRect *screens, int screenCount,
                                    const QRect *remembered, int rememberedCount);

} // namespace quill
