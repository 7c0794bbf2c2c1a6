/*
 * Stateless lookups over the global slot and display tables, plus rotation arithmetic modulo 4;
 * nothing here changes a device or a table, and a returned device pointer may be null.
 */
#include "agent/pages/devices/ActionMessages.h"

#include "agent/devicelink/CTablet.h"
#include "agent/store/GlobalData.h"

namespace quill::pages {

CTablet *SlotDevice(int slot)
{
    if (slot < 0 || slot >= kUsedTabletSlots)
        return nullptr;
    return CGlobalData::TabletArray[slot];
}

int DisplayUnderCursor(const QPoint &cursor)
{
    // Entry 0 is never looked at, and the cap at kDisplayEntries - 1 keeps a larger ScreenNum from
    // indexing past the table.
    const int count = qMin(CGlobalData::ScreenNum, kDisplayEntries - 1);
    for (int n = 1; n <= count; ++n)
        if (CGlobalData::LogicScreenArray[n].contains(cursor))
            return n;
    return 1;
}

CTablet *PrecisionModeTarget(int slot, int value, CTablet *current)
{
    if (value == 1) {
        if (current && current->GetTabletXMLData())
            return current;
        for (int s = 0; s < kUsedTabletSlots; ++s) {
            CTablet *device = CGlobalData::TabletArray[s];
            if (!device)
                break;
            if (device->GetTabletXMLData())
                return device;
        }
        return nullptr;
    }
    CTablet *device = SlotDevice(slot);
    return device && device->GetTabletXMLData() ? device : nullptr;
}

int NextRotationIndex(int index, int entries)
{
    // With four entries, index 3 wraps to 0; with two entries, index 1 gives 2, which is no entry,
    // so the answer is -1 and not a wrap.
    const int next = (index + 1) % 4;
    return next < entries ? next : -1;
}

int ExpectedFlipRotation(int displayRotation, bool flipped)
{
    // Rotation 3 flipped gives (3 + 2) % 4 = 1.
    return flipped ? (displayRotation + 2) % 4 : displayRotation;
}

TwelfthModeView TwelfthColourMode(const CTablet *current)
{
    TwelfthModeView view;
    const int availability = current ? current->m_cInfo7 : 0;
    if (availability == 1 || availability == 2) {
        view.show = true;
        view.applyEnabled = availability == 2;
    }
    return view;
}

} // namespace quill::pages
