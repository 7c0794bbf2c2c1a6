// A radial-menu item run by the menu's own executor.

#include "CAction.h"
#include "platform/LogCategories.h"

#include <QDebug>

#include <cstring>

namespace quill {

void CAction::DoRadialMenuAction(tagKeyNode &node)
{
    // The stored field is read only up to its own end, NUL or not.
    char data[sizeof node.data + 1];
    std::memcpy(data, node.data, sizeof node.data);
    data[sizeof node.data] = '\0';
    qCDebug(lcAgent) << "DoRadialMenuAction " << node.id << node.Actid << data;
    ParseKeyCustomFunction(node.id, node.Actid, data, true, false);
    ParseKeyCustomFunction(node.id, node.Actid, data, false, false);
}

} // namespace quill
