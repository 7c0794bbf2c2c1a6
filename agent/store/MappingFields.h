#pragma once
// The mapping fields of a tablet's settings record: its mapping record
// (the mapped screen area, the tablet and virtual work areas, orientation
// and pen modes) and the pen display's display-switch state. The window
// and the packet worker both read and write them, so they are read and
// written through these two functions alone, which hold
// CGlobalData::XMLMutex for the copy or the change and for nothing else:
// no device command and no save happens under it.

#include "agent/store/TabletXMLData.h"

#include <functional>

namespace quill {

struct tagMappingFields
{
    tagTabletConfig config;
    bool screenActive = false;
};

// A copy of the record's mapping fields.
tagMappingFields readMapping(const tagTablet_XMLData &tablet);
// Runs `change` on the record's mapping fields, as one step against every
// other reader and writer; a copy of the fields as changed is returned.
using MappingChange = std::function<void(tagTabletConfig &config, bool &screenActive)>;
tagMappingFields changeMapping(tagTablet_XMLData &tablet, const MappingChange &change);

} // namespace quill
