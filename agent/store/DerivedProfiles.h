#pragma once
// Profiles a load makes for itself. A listed application without an App
// element gets its profile from its defaults file in the apps folder, else as
// a copy of the device's common profile. Such a profile carries nothing the
// user set: written back, a thousand imported applications would grow
// config.xml by megabytes at every start. So the savers store an
// application's App element only while its profile differs from what a load
// would make again, and these say what counts as the same.

#include "agent/store/RemoteXMLData.h"
#include "agent/store/TabletXMLData.h"

#include <QString>

namespace quill {

// The name of the defaults file (without folder and ".xml") a load looks up
// for an application: its file name up to the first dot, with the names of
// well-known applications brought to their file's name.
QString DefaultsNameOfApplication(const QString &path);

// Equal in everything a profile holds apart from which application it
// belongs to: the path, the unused Next pointer, (in a pen) the device
// handle the device link stamps on a pen record as it sends it, and the key
// items' Show and Motid, which no App element stores and which are read only
// from the default profile. Texts compare up to their terminator.
bool SameTabletProfile(const tagAppTabletConfigNode &a, const tagAppTabletConfigNode &b);

// The same for a remote profile; the App's id (AppId) and its current key
// set (CurSet) are left out: no saver writes either (the set steps while
// the remote is used), so neither makes a profile the user's own.
bool SameRemoteProfile(const tagRemoteAppConfigNode &a, const tagRemoteAppConfigNode &b);

} // namespace quill
