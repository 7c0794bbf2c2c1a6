#pragma once
// Naming the monitors XWayland cannot name. Under a Wayland desktop the X
// server the programs see is XWayland, whose outputs are "XWAYLAND0",
// "XWAYLAND1" without an EDID. The compositor has each of them at the same
// place with the same size under the connector's name ("DP-1"), and the
// kernel gives every user that connector's EDID under
// /sys/class/drm/card<N>-<connector>/edid, the same under every compositor
// (whose own product names are empty for virtual monitors).
//
// QUILLMERE_SYSFS names another folder to stand for /sys (a test's tree).

#include "platform/DisplayRotation.h"
#include "platform/Displays.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace quill::platform {

// /sys, or the folder QUILLMERE_SYSFS names.
QString sysfsRoot();

// The monitor name of the EDID of DRM connector `connector` under `sysfs`;
// empty where no card has that connector, its EDID is empty (nothing is
// plugged in) or names no monitor.
QString connectorMonitorName(const QString &sysfs, const QString &connector);

struct ConnectorName
{
    QString connector;   // the compositor's name of the output
    QString monitorName; // from the connector's EDID; empty when it has none
};

// For each display of `displays` (by its output name): the compositor's
// output at the same place with the same size, with that connector's
// monitor name. Displays at one place (mirrored) take the connectors there
// one each, in the layout's order, a pen display's first; a display no
// output matches is left out.
QHash<QString, ConnectorName> connectorNames(const std::vector<DisplayRecord> &displays,
                                             const QList<CompositorOutput> &outputs, const QString &sysfs);

} // namespace quill::platform
