#pragma once
// Reading the profile form of a remote (an "R" with its dial modes, a "K"
// with its "Set" elements) into a tagRemoteAppConfigNode. Shared by the
// remote load, the per-application defaults and the import of an exported
// profile; each of them reads from a file that may have been edited or
// crafted, so every index and count is checked here: a "Set" id outside
// 0 to 4, key items after the twentieth and dial modes after the fourth are
// skipped, and texts are cut at a UTF-8 boundary to fit their fields.

#include "agent/store/RemoteXMLData.h"

#include <QDomElement>

namespace quill {

// What a key item element without text does to the key's data.
enum class EmptyKeyText
{
    Keep,   // the data stays as it was (load, defaults)
    Clear,  // the data becomes empty (import)
};

// The pages index with these, so they are brought into range here: `wid`
// (the active dial mode, 1 to 4) outside it reads as 1, a current key set
// outside 0 to 4 as 0 (set A).
int16_t ReadDialMode(const QString &text);
int16_t ReadCurrentSet(const QString &text);

// One dial-mode element: id, color, orderid, colorbright, speed, enable and
// name; the element's text becomes `data` when the mode's id is 4 (an empty
// text clears it), and `data` is left alone otherwise. The ring colour (0 to
// 7), brightness (0 to 3), place in the click sequence (1 to 4) and speed
// (1 to 5) are brought to the nearest end of their range.
void ReadRemoteRing(const QDomElement &element, tagRingNode &ring);

// An "R" element: `wid` and the dial modes in document order into the four
// rings (a profile's Rings, or a remote's default ones).
void ReadRemoteRings(const QDomElement &r, int16_t &wid, tagRingNode (&rings)[kRemoteRingCount]);
inline void ReadRemoteRings(const QDomElement &r, tagRemoteAppConfigNode &profile)
{
    ReadRemoteRings(r, profile.wid, profile.Rings);
}

// The "Set" children of a "K" element: Sets[id].enable, .name and the key
// items in order into Keys[0..19] (id, Actid, data). The "K"'s own `id` is
// not read. Returns the number of Set elements that named a valid set.
int ReadRemoteKeySets(const QDomElement &k, tagRemoteAppConfigNode &profile, EmptyKeyText emptyText);

// The "K" and "R" children of a profile element, in document order; other
// children ("path" among them) are ignored, and neither `path`, `AppId` nor
// `CurSet` is touched. Returns true when it read anything: an "R" or a "Set"
// that names a valid set. When it returns false the profile is unchanged.
bool ReadRemoteProfile(const QDomElement &profileElement, tagRemoteAppConfigNode &profile,
                       EmptyKeyText emptyText);

} // namespace quill
