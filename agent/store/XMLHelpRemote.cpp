// Remote settings: the remote branch of the device load and the writers of
// the remote element.
// Not built yet: no remote is loaded and the writers store nothing.

#include "agent/store/XMLHelp.h"

namespace quill {

bool XMLHelp::LoadRemoteConfig(const QDomElement &, int, tagDevicesXMLData *, const tagDeviceInfo &,
                               bool &profilesAdded)
{
    profilesAdded = false;
    return false;
}

bool XMLHelp::isRemoteCommonAPPDefault(tagRemote_XMLData *)
{
    return false;
}

bool XMLHelp::SaveRemoteConfig(tagRemote_XMLData *)
{
    return false;
}

bool XMLHelp::SaveRemoteConfig(tagRemote_XMLData *, tagRemoteAppConfigNode *)
{
    return false;
}

bool XMLHelp::AddRemoteAPPConfig(tagRemote_XMLData *, tagRemoteAppConfigNode *)
{
    return false;
}

bool XMLHelp::RemoveRemoteAPPConfig(tagRemote_XMLData *, tagRemoteAppConfigNode *)
{
    return false;
}

bool XMLHelp::SaveRemoteCommonConfigToQZ(tagRemote_XMLData *)
{
    return false;
}

} // namespace quill
