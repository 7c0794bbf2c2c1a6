// Tablet application profiles: the default, common and App profile elements
// of a tablet element (children 3 to 5), and their saver.
// Not built yet: the load reads no profile and the saver stores nothing.

#include "agent/store/XMLHelp.h"

namespace quill {

bool XMLHelp::LoadTabletProfiles(const QDomNode &, const QDomNode &, const QDomNode &,
                                 tagTablet_XMLData *, uint8_t)
{
    return false;
}

bool XMLHelp::SavePenTabletConfig(tagDevicesXMLData *, unsigned char)
{
    return false;
}

} // namespace quill
