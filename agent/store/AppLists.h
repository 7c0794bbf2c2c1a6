#pragma once
// Records of the application lists: the user's display name and notes per
// application, and the per-application defaults read from the apps folder.

#include "agent/store/RemoteXMLData.h"
#include "agent/store/TabletXMLData.h"

#include <QString>

#include <memory>

namespace quill {

struct tagEditAppNode
{
    QString Name;
    QString Notes;
    int32_t bStored = 0;               // non-zero once the entry is known to stand in AppListNotes
};

// One defaults file: a tablet, a pen-display and a remote profile. Their
// `path` holds the apps folder's path.
struct tagPreDefaultAppNode
{
    TabletProfilePtr pTablet;
    TabletProfilePtr pDisplayTablet;
    RemoteProfilePtr pRemote;
};

using PreDefaultAppPtr = std::shared_ptr<tagPreDefaultAppNode>;

} // namespace quill
