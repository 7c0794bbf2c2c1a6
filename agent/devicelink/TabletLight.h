#pragma once
// The light of a pen tablet or pen display: the table of its colours by
// level, and the one sender every page and the application switching use,
// which knows how each kind of device object is addressed.

#include "agent/devicelink/CTablet.h"

namespace quill {

constexpr int kTabletLedColours = 8;
constexpr int kTabletLedLevels = 4;
// By colour (row) and level (column); level 0 is off.
extern const tagRingColour kTabletLedTable[kTabletLedColours][kTabletLedLevels];

// A stored colour outside 0 to 7 reads as 0, a level outside 0 to 3 as 2:
// settings and imported files are never used as an index unchecked.
int tabletLedColourIndex(int colour);
int tabletLedLevel(int level);
tagRingColour tabletLedColour(int colour, int level);

// Sends the colour at the level to the tablet part of `device`: through a
// dongle to the paired tablet by its address (nothing when the dongle does
// not list it), to a pen tablet directly, to the pen display with keys at
// level 0 while it is rotated with its keys disabled, and to the pen display
// without keys never. True when a report went.
bool SendTabletLight(CTablet *device, int colour, int level);

} // namespace quill
