#pragma once
// The settings of one pen tablet or pen display as the agent holds them: the
// frame of the device (names, picture settings, the mapping record sent to
// the driver) and its profiles. Plain records with fixed character arrays of
// NUL-terminated UTF-8; texts are put into them only through putText.

#include "common/KeyNode.h"
#include "common/PenNode.h"
#include "common/TabletConfig.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quill {

constexpr int kProfileKeyCount = 20;   // key items of a tablet profile
constexpr size_t kProfilePathSize = 2560;

// One key of a profile: an assignment plus the key's `Show` flag and the
// number of the key's state in the parsed key report.
struct tagKeyItemNode
{
    int16_t id = 0;                     // function group
    int16_t Actid = 0;                  // function id in the catalog
    char data[kKeyNodeDataSize] = {};   // assignment data, NUL-terminated UTF-8
    uint8_t Show = 0;
    int16_t Motid = 0;
};

static_assert(sizeof(tagKeyItemNode) == 2568, "tagKeyItemNode is 2568 bytes");
static_assert(offsetof(tagKeyItemNode, data) == offsetof(tagKeyNode, data), "a key item starts as a tagKeyNode");
static_assert(offsetof(tagKeyItemNode, Show) == 2564, "layout");
static_assert(offsetof(tagKeyItemNode, Motid) == 2566, "layout");

// One tablet profile: the default, the common or one application's. A plain
// record, copied whole. `Next` is kept for the record's layout and stays null:
// a profile held past a reload must not point at one since freed.
struct tagAppTabletConfigNode
{
    char path[kProfilePathSize] = {};   // application path; empty in the default and common profiles
    int16_t ColorId = 0;                // light colour
    int16_t ColorBright = 0;            // light brightness
    uint8_t TablePC = 0;
    tagPenNode LargePen;                // pen slot 0
    tagPenNode ThinPen;                 // pen slot 1
    tagKeyItemNode Keys[kProfileKeyCount];
    tagAppTabletConfigNode *Next = nullptr;
};

static_assert(sizeof(tagAppTabletConfigNode) == 79840, "tagAppTabletConfigNode is 79,840 bytes");
static_assert(offsetof(tagAppTabletConfigNode, LargePen) == 2568, "layout");
static_assert(offsetof(tagAppTabletConfigNode, ThinPen) == 15520, "layout");
static_assert(offsetof(tagAppTabletConfigNode, Keys) == 28472, "layout");
static_assert(offsetof(tagAppTabletConfigNode, Next) == 79832, "layout");

// Application profiles are shared: a page or the action executor may keep a
// profile it looked up while a reload replaces the device's table.
using TabletProfilePtr = std::shared_ptr<tagAppTabletConfigNode>;
using TabletProfileHash = QHash<QString, TabletProfilePtr>;

constexpr size_t kTabletNameSize = 160;
constexpr size_t kTabletNotesSize = 256;
constexpr size_t kDisplayNameSize = 128;

struct tagTablet_XMLData
{
    char MacAddr[14] = {};              // device key, without the "2" of a type-50 element name
    char DisplayName[kDisplayNameSize] = {};
    char Name[kTabletNameSize] = {};
    char Notes[kTabletNotesSize] = {};
    int16_t SleepTime = 0;              // not stored in config.xml
    bool ScreenActive = false;          // display-switch state; cleared by every load

    // Picture settings of a pen display; the pages turn them into device reports.
    int16_t ColorR = 0;
    int16_t ColorG = 0;
    int16_t ColorB = 0;
    int16_t Brightness = 0;
    int16_t Contrast = 0;
    float Gamma = 0;
    int16_t Temperature = 0;
    int16_t ColorMode = 0;
    QString ColorNotes;

    // The mapping record sent to the driver. Its bytes 8 to 15 hold the
    // capability values; DeviceTrackPad shares its bytes with ProductId.
    // Its mapping fields are read and written through MappingFields.h.
    tagTabletConfig TabletConfig;

    tagAppTabletConfigNode DefaultAppConfig;   // factory profile, never written back
    tagAppTabletConfigNode CommonAppConfig;    // profile of every application without one
    TabletProfilePtr LastAppConfig;            // the profile the load made last
    TabletProfileHash AppConfigs;              // application path -> profile
};

// The capability values that share the mapping record's bytes 8 to 15.
inline int16_t &DeviceControl(tagTablet_XMLData &t) { return t.TabletConfig.DeviceControl; }
inline int16_t &DeviceRingNum(tagTablet_XMLData &t) { return t.TabletConfig.DeviceRingNum; }
inline int16_t &DeviceKeyNum(tagTablet_XMLData &t) { return t.TabletConfig.DeviceKeyNum; }
inline int16_t DeviceTrackPad(const tagTablet_XMLData &t) { return int16_t(t.TabletConfig.ProductId); }
inline void SetDeviceTrackPad(tagTablet_XMLData &t, int16_t v) { t.TabletConfig.ProductId = uint16_t(v); }

} // namespace quill
