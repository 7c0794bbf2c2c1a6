#pragma once
// The settings window's state for the remote pages: the key-set clipboard
// they all share, so a set copied on one remote can be pasted on another.

#include "agent/store/RemoteXMLData.h"
#include "common/KeyNode.h"

#include <vector>

namespace quill::pages {

struct RemoteArea
{
    // The copied key slots; empty until the first copy.
    std::vector<tagKeyNode> m_remoteKeyClipboard;

    void copyKeySet(const tagRemoteKeySet &set);
    // The copied slots over `set`'s, up to the first copied slot without a
    // function (the slots after it keep theirs); false before any copy.
    bool pasteKeySet(tagRemoteKeySet &set) const;
};

} // namespace quill::pages
