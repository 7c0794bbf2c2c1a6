// Pen settings: the LargePen and ThinPen elements of every tablet profile,
// their reader and writer, and the two pen savers.
// Not built yet: the reader and writer do nothing and the savers store nothing.

#include "agent/store/XMLHelp.h"

namespace quill {

void XMLHelp::ReadPenNode(const QDomElement &, tagPenNode &, bool, bool)
{
}

void XMLHelp::WritePenNode(QDomDocument &, QDomElement, const tagPenNode &, bool, bool)
{
}

bool XMLHelp::SaveLargePenConfig(tagDevicesXMLData *, unsigned char)
{
    return false;
}

bool XMLHelp::SaveThinPenConfig(tagDevicesXMLData *, unsigned char)
{
    return false;
}

} // namespace quill
