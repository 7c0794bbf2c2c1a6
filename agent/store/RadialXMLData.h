#pragma once
// The radial menu's settings in a device's record: a name, eight read-only
// default items and radial profiles of three sets of eight items.

#include "common/KeyNode.h"

#include <QMap>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quill {

constexpr int kRadialSetCount = 3;
constexpr int kRadialItemCount = 8;
constexpr size_t kRadialNameSize = 56;
constexpr size_t kRadialPathSize = 256;

// One radial entry's assignment; laid out as a tagKeyNode.
using tagRadialBaseNode = tagKeyNode;

struct tagRadialItemNode
{
    uint8_t lock = 0;                  // the menu stays open after this item ran
    tagRadialBaseNode node;
};

static_assert(sizeof(tagRadialItemNode) == 2566, "tagRadialItemNode is 2566 bytes");

struct tagRadialSetNode
{
    char name[kRadialNameSize] = {};
    uint8_t lock = 0;                  // the menu is pinned open
    tagRadialItemNode Items[kRadialItemCount];
};

static_assert(sizeof(tagRadialSetNode) == 20586, "tagRadialSetNode is 20,586 bytes");

struct tagRadialAppConfigNode
{
    char path[kRadialPathSize] = {};   // empty in the common profile
    int16_t cID = 0;                   // kept with the profile, used by nothing else
    tagRadialSetNode Sets[kRadialSetCount];
    tagRadialAppConfigNode *Next = nullptr;  // stays null, as in a tablet profile
};

static_assert(sizeof(tagRadialAppConfigNode) == 62024, "tagRadialAppConfigNode is 62,024 bytes");

struct tagRadial_XMLData
{
    char name[kRadialNameSize] = {};
    tagRadialItemNode DefaultItems[kRadialItemCount];  // read only, never written back
    tagRadialAppConfigNode Common;
};

static_assert(sizeof(tagRadial_XMLData) == 82608, "tagRadial_XMLData is 82,608 bytes");

using RadialProfilePtr = std::shared_ptr<tagRadialAppConfigNode>;
using RadialProfileMap = QMap<QString, RadialProfilePtr>;

} // namespace quill
