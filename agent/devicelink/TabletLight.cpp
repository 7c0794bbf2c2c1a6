/*
 * Looks up a light colour by colour and level and sends it to a tablet in the way its kind of
 * device object needs. SendTabletLight branches on the device type code: through a dongle it needs
 * the paired tablet's entry, while the other kinds it serves are addressed directly. Type codes it
 * doesn't list get nothing and return false.
 */
#include "agent/devicelink/TabletLight.h"

#include "agent/store/MappingFields.h"
#include "platform/LogCategories.h"

#include <QDebug>

namespace quill {

// Rows are colours and columns levels: colour 2 at level 2 is {0, 0, 85}. The bounds checks below
// follow the two size constants, so rows and columns must match them.
const tagRingColour kTabletLedTable[kTabletLedColours][kTabletLedLevels] = {
    {{0, 0, 0}, {18, 11, 9}, {150, 77, 47}, {255, 120, 90}},
    {{0, 0, 0}, {21, 0, 5}, {85, 0, 22}, {255, 0, 66}},
    {{0, 0, 0}, {0, 0, 20}, {0, 0, 85}, {0, 0, 254}},
    {{0, 0, 0}, {0, 13, 16}, {0, 86, 67}, {0, 255, 200}},
    {{0, 0, 0}, {4, 14, 1}, {20, 86, 3}, {60, 255, 0}},
    {{0, 0, 0}, {30, 12, 0}, {128, 50, 0}, {255, 85, 0}},
    {{0, 0, 0}, {33, 3, 0}, {140, 12, 0}, {253, 20, 0}},
    {{0, 0, 0}, {15, 0, 0}, {80, 0, 0}, {247, 0, 0}},
};

int tabletLedColourIndex(int colour)
{
    return colour >= 0 && colour < kTabletLedColours ? colour : 0;
}

int tabletLedLevel(int level)
{
    // A bad level reads as 2 and not 0, so that it gives a lit lamp: 4 and -1 both become 2.
    return level >= 0 && level < kTabletLedLevels ? level : 2;
}

tagRingColour tabletLedColour(int colour, int level)
{
    return lightTableColour(kTabletLedTable, colour, level);
}

bool SendTabletLight(CTablet *device, int colour, int level)
{
    if (!device)
        return false;
    const tagTablet_XMLData *record = device->GetTabletXMLData();
    const uint8_t type = device->DeviceTypeCode();
    if (type == 0x80) {
        tagDeviceInfo paired;
        if (!record || !device->FindDevice(paired, record->MacAddr)) {
            qCDebug(lcAgent) << "SendTabletLight: the dongle lists no tablet" << (record ? record->MacAddr : "");
            return false;
        }
        const tagRingColour c = tabletLedColour(colour, level);
        device->SetColor(c.r, c.g, c.b, &paired);
        return true;
    }
    if (type >= 0x10 && type <= 0x1F) {
        const tagRingColour c = tabletLedColour(colour, level);
        // The cast picks the overload that takes a device entry; a bare nullptr would fit the one
        // taking an address as well.
        device->SetColor(c.r, c.g, c.b, static_cast<tagDeviceInfo *>(nullptr));
        return true;
    }
    if (type == 0x30) {
        // A rotated display whose keys are disabled keeps its lights off.
        const tagTabletConfig config = record ? readMapping(*record).config : tagTabletConfig();
        // With Orientation 1 and RotateDisableKey 1, a stored level of 3 is sent as 0. Without a
        // record nothing is known of the rotation, and the level goes out as given.
        const bool dark = record && config.Orientation != 0 && config.RotateDisableKey != 0;
        const tagRingColour c = tabletLedColour(colour, dark ? 0 : level);
        device->SetColor(c.r, c.g, c.b, static_cast<tagDeviceInfo *>(nullptr));
        return true;
    }
    return false;
}

} // namespace quill
