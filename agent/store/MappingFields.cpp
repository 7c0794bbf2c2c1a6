/*
 * Copies or changes a tablet's mapping record and its screen flag together under one mutex, so
 * that neither is seen half changed.
 */
#include "agent/store/MappingFields.h"

#include "agent/store/GlobalData.h"
#include "common/SanitizerLocks.h"

namespace quill {

tagMappingFields readMapping(const tagTablet_XMLData &tablet)
{
    SanitizedLocker<QRecursiveMutex> locker(&CGlobalData::XMLMutex);
    return tagMappingFields{tablet.TabletConfig, tablet.ScreenActive};
}

tagMappingFields changeMapping(tagTablet_XMLData &tablet, const MappingChange &change)
{
    SanitizedLocker<QRecursiveMutex> locker(&CGlobalData::XMLMutex);
    change(tablet.TabletConfig, tablet.ScreenActive);
    // Copied before the lock is released, so no later writer's change shows in the result.
    return tagMappingFields{tablet.TabletConfig, tablet.ScreenActive};
}

} // namespace quill
