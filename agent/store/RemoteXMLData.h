#pragma once
// The settings of one Keyvane remote: its default profile, its common profile
// and one profile per listed application. Five key sets of 20 key slots (the
// remote uses the first eight) and four dial modes per profile.

#include "agent/store/TabletXMLData.h"
#include "common/KeyNode.h"

#include <QHash>
#include <QMetaType>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quill {

constexpr int kRemoteSetCount = 5;     // key sets A to E
constexpr int kRemoteKeyCount = 20;    // key slots per set
constexpr int kRemoteRingCount = 4;    // dial modes
constexpr size_t kRingNameSize = 256;
constexpr size_t kRemoteNameSize = 56;

// One dial mode.
struct tagRingNode
{
    bool enable = false;
    char name[kRingNameSize] = {};
    char data[kKeyNodeDataSize] = {};  // the function's text; meaningful when id is 4
    int16_t id = 0;                    // function group of the mode's function
    int16_t color = 0;                 // 0 to 7
    int16_t colorbright = 0;           // 0 (dark) to 3 (full)
    int16_t speed = 0;                 // 1 to 5
    int16_t orderid = 0;               // place 1 to 4 in the click sequence
};

static_assert(sizeof(tagRingNode) == 2828, "tagRingNode is 2828 bytes");
static_assert(offsetof(tagRingNode, id) == 2818, "layout");

// One key set.
struct tagRemoteKeySet
{
    bool enable = false;               // switching skips sets that are not enabled
    char name[kKeyNodeDataSize] = {};  // empty when the user gave none
    tagKeyNode Keys[kRemoteKeyCount];
};

static_assert(sizeof(tagRemoteKeySet) == 53842, "tagRemoteKeySet is 53,842 bytes");

// One remote profile: the common profile or one application's.
struct tagRemoteAppConfigNode
{
    char path[kProfilePathSize] = {};  // application path; unused in the common profile
    tagRingNode Rings[kRemoteRingCount];
    int16_t wid = 0;                   // active dial mode, 1 to 4
    tagRemoteKeySet Sets[kRemoteSetCount];
    int16_t AppId = 0;
    int16_t CurSet = 0;                // current key set, 0 (A) to 4 (E)
    tagRemoteAppConfigNode *Next = nullptr;  // stays null, as in a tablet profile
};

static_assert(sizeof(tagRemoteAppConfigNode) == 283096, "tagRemoteAppConfigNode is 283,096 bytes");

// The current key set and dial mode of a profile: the remote pages change
// them on the main thread while the worker's executor steps them, so both
// sides read and write them through these.
namespace remotestate {
inline int16_t load(const int16_t &field) { return __atomic_load_n(&field, __ATOMIC_ACQUIRE); }
inline void store(int16_t &field, int16_t value) { __atomic_store_n(&field, value, __ATOMIC_RELEASE); }
// The key set, brought into 0 to 4 (settings and imported files may hold
// anything).
inline int KeySet(const tagRemoteAppConfigNode &profile)
{
    const int set = load(profile.CurSet);
    return set < 0 ? 0 : set >= kRemoteSetCount ? kRemoteSetCount - 1 : set;
}
inline void SetKeySet(tagRemoteAppConfigNode &profile, int set)
{
    store(profile.CurSet, int16_t(set < 0 ? 0 : set >= kRemoteSetCount ? kRemoteSetCount - 1 : set));
}
// The dial mode, 1 to 4; a value outside is taken as mode 1 and stored so.
inline int DialMode(tagRemoteAppConfigNode &profile)
{
    const int mode = load(profile.wid);
    if (mode >= 1 && mode <= kRemoteRingCount)
        return mode;
    store(profile.wid, 1);
    return 1;
}
inline void SetDialMode(tagRemoteAppConfigNode &profile, int mode)
{
    store(profile.wid, int16_t(mode >= 1 && mode <= kRemoteRingCount ? mode : 1));
}
} // namespace remotestate

using RemoteProfilePtr = std::shared_ptr<tagRemoteAppConfigNode>;
using RemoteProfileHash = QHash<QString, RemoteProfilePtr>;

struct tagRemote_XMLData
{
    uint8_t Loaded = 0;                // 1 once built from config.xml
    char MacAddr[14] = {};             // device key; the record's identity
    uint8_t mac[6] = {};
    char name[kRemoteNameSize] = {};
    uint8_t DevType = 0;               // 32 or 33
    int16_t rotation = 0;              // dial orientation 0 to 3
    uint8_t reserved[4] = {};          // cleared with rotation
    int16_t id = 0;
    int16_t SleepTime = 0;             // not stored in config.xml
    tagKeyItemNode DefaultKeys[kRemoteKeyCount];
    tagRingNode DefaultRings[kRemoteRingCount];
    int16_t DefaultWid = 0;
    uint16_t defaultgroup = 0;         // factory profile the common profile follows (0, 1, 2)
    tagRemoteAppConfigNode CommonAppConfig;
    RemoteProfilePtr LastAppConfig;
    RemoteProfileHash AppConfigs;      // application path -> profile
};

using REMOTEXMLDATA = tagRemote_XMLData;
using RemoteDataPtr = std::shared_ptr<tagRemote_XMLData>;

} // namespace quill

// Carried by the queued signals that bring a remote's replies to the window.
Q_DECLARE_METATYPE(quill::tagRemote_XMLData *)
