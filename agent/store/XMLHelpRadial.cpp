// Radial menu settings: the radial step of the device load and its saver.
// Not built yet: the load step reads nothing (and does not fail the load),
// the saver stores nothing.

#include "agent/store/XMLHelp.h"

namespace quill {

bool XMLHelp::LoadRadialConfig(QDomDocument &, tagDevicesXMLData *, bool &)
{
    return true;
}

bool XMLHelp::SaveRadialMenuConfig(tagDevicesXMLData *)
{
    return false;
}

} // namespace quill
