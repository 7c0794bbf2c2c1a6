/*
 * Copies one key set's slots into the shared clipboard and lays them over another set, stopping at
 * the first copied slot whose Actid is 0.
 */
#include "agent/pages/remote/RemoteArea.h"

namespace quill::pages {

void RemoteArea::copyKeySet(const tagRemoteKeySet &set)
{
    m_remoteKeyClipboard.assign(set.Keys, set.Keys + kRemoteKeyCount);
}

bool RemoteArea::pasteKeySet(tagRemoteKeySet &set) const
{
    if (m_remoteKeyClipboard.empty())
        return false;
    for (int k = 0; k < kRemoteKeyCount && m_remoteKeyClipboard[size_t(k)].Actid != 0; ++k)
        set.Keys[k] = m_remoteKeyClipboard[size_t(k)];
    return true;
}

} // namespace quill::pages
